#include "panel/PanelPictures.h"

#include <QString>

// The resources of a static library must be registered by hand.
static void registerPanelResources() {
    Q_INIT_RESOURCE(pictures);
}

namespace vespin {

namespace {

int indexOf(int number) {
    for (size_t i = 0; i < PanelPictures::kNumbers.size(); ++i) {
        if (PanelPictures::kNumbers[i] == number) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

void PanelPictures::load() {
    registerPanelResources();
    for (size_t i = 0; i < kNumbers.size(); ++i) {
        pictures_[i].loadResource(QStringLiteral(":/pictures/%1.png").arg(kNumbers[i]));
    }
}

QString PanelPictures::programIconPath() {
    registerPanelResources();
    return QStringLiteral(":/vespin.png");
}

Picture& PanelPictures::picture(int number) {
    const int index = indexOf(number);
    if (index < 0) {
        none_.clear();
        return none_;
    }
    return pictures_[index];
}

const Picture& PanelPictures::picture(int number) const {
    const int index = indexOf(number);
    return index < 0 ? none_ : pictures_[index];
}

}  // namespace vespin
