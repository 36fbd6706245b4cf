#include "app/CVespinApp.h"

int main(int argc, char** argv) {
    vespin::CVespinApp app(argc, argv);
    return app.run();
}
