#pragma once

// The installation check of the camera component, made at start-up: whether its
// file is there (the program ends when it is not) and whether it could be set up
// for use (the program warns and goes on when it could not). The camera client
// provides the real one; until then every check succeeds.

#include <QString>
#include <memory>

namespace vespin {

class CameraComponentSetup {
public:
    virtual ~CameraComponentSetup() = default;

    // The component file named in the start-up messages.
    virtual QString componentPath() const = 0;
    virtual bool isPresent() = 0;
    virtual bool install() = 0;

    // "Le fichier <path> n'existe pas"
    static QString missingText(const QString& path);
    // "La registration du fichier <path> a échouée. ..."
    static QString installFailedText(const QString& path);

    // The check for a panel without a camera component: always ready.
    static std::unique_ptr<CameraComponentSetup> createDefault();
};

}  // namespace vespin
