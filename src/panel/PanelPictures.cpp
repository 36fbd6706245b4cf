/*
 * Holds the built-in pictures in two parallel arrays indexed by position in kNumbers. load marks
 * every slot pending, and the first picture() call on a pending slot decodes it from the
 * resources. The sleep slot can be filled from a file instead, which clears its pending flag so
 * the resource never overwrites it.
 */
#include "panel/PanelPictures.h"

#include <QString>
#include <utility>

// The resources of a static library must be registered by hand.
static void registerPanelResources() {
    Q_INIT_RESOURCE(pictures);
}

namespace vespin {

namespace {

// Linear search over the built-in numbers; returns -1 for a number that is not built in.
int indexOf(int number) {
    for (size_t i = 0; i < PanelPictures::kNumbers.size(); ++i) {
        if (PanelPictures::kNumbers[i] == number) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString resourcePath(int number) {
    return QStringLiteral(":/pictures/%1.png").arg(number);
}

}  // namespace

void PanelPictures::load() {
    registerPanelResources();
    for (size_t i = 0; i < kNumbers.size(); ++i) {
        pictures_[i].clear();
        pending_[i] = true;
    }
}

void PanelPictures::decodeAhead() {
    for (size_t i = 0; i < kNumbers.size(); ++i) {
        if (i != kSleepIndex) {
            picture(kNumbers[i]);
        }
    }
}

bool PanelPictures::pending(int number) const {
    const int index = indexOf(number);
    return index >= 0 && pending_[size_t(index)];
}

bool PanelPictures::loadSleepFile(const QString& path) {
    pending_[kSleepIndex] = false;
    Picture& sleeping = pictures_[size_t(indexOf(kSleep))];
    sleeping.loadFile(path);
    return sleeping.loaded != 0;
}

void PanelPictures::resetSleep() {
    pictures_[kSleepIndex].clear();
    pending_[kSleepIndex] = true;
}

QString PanelPictures::programIconPath() {
    registerPanelResources();
    return QStringLiteral(":/vespin.png");
}

Picture& PanelPictures::picture(int number) {
    const int index = indexOf(number);
    if (index < 0) {
        // The empty holder is cleared on each call, so a caller that wrote into it before gets it
        // empty again.
        none_.clear();
        return none_;
    }
    return const_cast<Picture&>(std::as_const(*this).picture(number));
}

const Picture& PanelPictures::picture(int number) const {
    const int index = indexOf(number);
    if (index < 0) {
        return none_;
    }
    if (pending_[size_t(index)]) {
        // The flag is cleared before decoding, so a picture that fails to decode is not tried
        // again until load or resetSleep.
        pending_[size_t(index)] = false;
        pictures_[size_t(index)].loadResource(resourcePath(number));
    }
    return pictures_[size_t(index)];
}

}  // namespace vespin
