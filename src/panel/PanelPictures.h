#pragma once

#include <QString>
#include <array>

#include "model/Picture.h"

namespace vespin {

// The built-in pictures of the panel, embedded in the program as PNG resources
// named after their numbers (":/pictures/314.png" ...).
class PanelPictures {
public:
    static constexpr int kPreviousChild = 314;  // green round button, left triangle
    static constexpr int kPreviousRoot = 315;   // red square button, power symbol
    static constexpr int kLampOff = 316;
    static constexpr int kLampOn = 317;
    static constexpr int kShutterClosed = 319;
    static constexpr int kShutterClosing = 321;
    static constexpr int kShutterOpening = 322;
    static constexpr int kGate = 324;
    static constexpr int kMode = 325;
    static constexpr int kDirectionPad = 326;
    static constexpr int kSleep = 327;
    static constexpr std::array<int, 11> kNumbers = {314, 315, 316, 317, 319, 321,
                                                     322, 324, 325, 326, 327};

    // Makes the built-in pictures ready to be decoded from the resources: each is
    // decoded when first asked for, or by decodeAhead.
    void load();
    // Decodes now the built-in pictures still to be decoded (idle time before they
    // are needed, such as the loading's pause), but for the sleep picture, decoded
    // when first asked for (a panel may never sleep).
    void decodeAhead();

    // The resource path of the program icon (128 x 128), for the window and the
    // notification area; registers the resources first, so it can be used before
    // any view exists.
    static QString programIconPath();

    // The picture of that number; an empty holder for an unknown number.
    Picture& picture(int number);
    const Picture& picture(int number) const;

    // The sleep picture: the built-in one unless replaced.
    Picture& sleep() { return picture(kSleep); }
    const Picture& sleep() const { return picture(kSleep); }
    // Replaces the sleep picture by a picture file, decoded now; one that cannot be
    // decoded leaves none. Returns true when decoded.
    bool loadSleepFile(const QString& path);
    // Back to the built-in sleep picture, decoded when first asked for.
    void resetSleep();
    // Whether the built-in sleep picture is still to be decoded.
    bool sleepPending() const { return pending_[kSleepIndex]; }
    // Whether the built-in picture of that number is still to be decoded.
    bool pending(int number) const;

private:
    static constexpr size_t kSleepIndex = kNumbers.size() - 1;
    static_assert(kNumbers[kSleepIndex] == kSleep);

    // pictures_[i] is decoded from the resources on its first picture() while
    // pending_[i].
    mutable std::array<Picture, kNumbers.size()> pictures_;
    mutable std::array<bool, kNumbers.size()> pending_{};
    Picture none_;
};

}  // namespace vespin
