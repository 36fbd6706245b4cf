#include "panel/PanelPictures.h"

#include <QString>
#include <utility>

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

QString resourcePath(int number) {
    return QStringLiteral(":/pictures/%1.png").arg(number);
}

}  // namespace

void PanelPictures::load() {
    registerPanelResources();
    awaitDecoding();
    decoding_ = std::async(std::launch::async, [] {
        Pictures decoded;
        for (size_t i = 0; i < kNumbers.size(); ++i) {
            if (kNumbers[i] != kSleep) {
                decoded[i].loadResource(resourcePath(kNumbers[i]));
            }
        }
        return decoded;
    });
    resetSleep();
}

void PanelPictures::awaitDecoding() const {
    if (!decoding_.valid()) {
        return;
    }
    Pictures decoded = decoding_.get();
    for (size_t i = 0; i < kNumbers.size(); ++i) {
        if (kNumbers[i] != kSleep) {
            pictures_[i] = std::move(decoded[i]);
        }
    }
}

bool PanelPictures::loadSleepFile(const QString& path) {
    sleepPending_ = false;
    Picture& sleeping = pictures_[size_t(indexOf(kSleep))];
    sleeping.loadFile(path);
    return sleeping.loaded != 0;
}

void PanelPictures::resetSleep() {
    pictures_[size_t(indexOf(kSleep))].clear();
    sleepPending_ = true;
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
    return const_cast<Picture&>(std::as_const(*this).picture(number));
}

const Picture& PanelPictures::picture(int number) const {
    const int index = indexOf(number);
    if (index < 0) {
        return none_;
    }
    awaitDecoding();
    if (number == kSleep && sleepPending_) {
        sleepPending_ = false;
        pictures_[size_t(index)].loadResource(resourcePath(kSleep));
    }
    return pictures_[size_t(index)];
}

}  // namespace vespin
