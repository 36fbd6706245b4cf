#pragma once

namespace vespin {

class CNimboView;

// The loading sequence of the view: clean-up of the previous load, a new root,
// the configuration, the eedomus catalogue, the plan refresh, the object list, the
// value lists, the camera windows and the display of the root. It runs on the
// user-interface thread at the first update and after every save, with a progress
// text shown at each stage; the workers skip their work meanwhile.
class LoadingSequence {
public:
    explicit LoadingSequence(CNimboView& view) : view_(view) {}
    void run();

private:
    CNimboView& view_;
};

}  // namespace vespin
