/*
 * Builds the two French start-up messages around a component path, and supplies the default check,
 * a private subclass whose checks all pass.
 */
#include "app/CameraComponentSetup.h"

namespace vespin {

namespace {

class NoCameraComponent final : public CameraComponentSetup {
public:
    QString componentPath() const override { return {}; }
    bool isPresent() override { return true; }
    bool install() override { return true; }
};

}  // namespace

QString CameraComponentSetup::missingText(const QString& path) {
    return QStringLiteral("Le fichier ") + path + QStringLiteral(" n'existe pas");
}

QString CameraComponentSetup::installFailedText(const QString& path) {
    return QStringLiteral("La registration du fichier ") + path +
           QStringLiteral(" a échouée. Les caméras ne pourront pas fonctionner correctement.");
}

// The component path is empty here, but both checks succeed, so neither message is shown at
// start-up.
std::unique_ptr<CameraComponentSetup> CameraComponentSetup::createDefault() {
    return std::make_unique<NoCameraComponent>();
}

}  // namespace vespin
