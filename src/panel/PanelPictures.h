#pragma once

#include <QString>
#include <array>
#include <future>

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

    // Decodes the built-in pictures from the resources, on a thread of its own so
    // that the start goes on meanwhile; the first picture() waits for it. The sleep
    // picture is decoded when first asked for (a panel may never sleep).
    void load();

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
    bool sleepPending() const { return sleepPending_; }

private:
    using Pictures = std::array<Picture, kNumbers.size()>;
    // Takes the decoding's pictures once it has ended (all but the sleep picture).
    void awaitDecoding() const;

    // Decoded on the first picture(kSleep) while sleepPending_.
    mutable Pictures pictures_;
    mutable std::future<Pictures> decoding_;
    mutable bool sleepPending_ = false;
    Picture none_;
};

}  // namespace vespin
