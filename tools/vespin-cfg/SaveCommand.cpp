// vespin-cfg save DIR OUTDIR: loads DIR with the configuration loader alone and
// writes it into OUTDIR with the saver; OUTDIR's files rotate into their backups.
// Questions are answered No (printed on stderr with the answer); the new version
// then goes beside the current file as .new and the exit code is 1. Nothing is
// saved when a file of DIR cannot be read. A protected secret of DIR that this
// user cannot open is written back exactly as it is stored; when the save would
// not give it back so, nothing is saved.

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

#include "Commands.h"
#include "config/ConfigSaver.h"
#include "config/Configuration.h"
#include "config/SecretBox.h"
#include "model/Plan.h"
#include "util/TextUtils.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The stored forms of the protected secrets that could not be opened at load,
// sorted.
QStringList unopenedSecrets(const vespin::AppSettings& settings, vespin::Plan& root) {
    QStringList stored;
    if (!settings.apiSecretUnopened.isEmpty()) {
        stored << settings.apiSecretUnopened;
    }
    for (const vespin::PlanObject* object : vespin::collectAllObjects(root)) {
        if (!object->cameraPasswordUnopened.isEmpty()) {
            stored << object->cameraPasswordUnopened;
        }
    }
    stored.sort();
    return stored;
}

// Whether a save gives back every secret that could not be opened as it was
// stored: both files are made in memory and read again with this user's key.
bool unopenedSecretsSurviveSave(const vespin::AppSettings& settings, const vespin::Rect& designRect,
                                vespin::Plan& root) {
    using namespace vespin;
    SecretBox secrets;
    ConfigSaver saver(settings, designRect, secrets);
    QByteArray runBytes;
    QByteArray transBytes;
    saver.writeFiles(root, runBytes, transBytes);
    AppSettings againSettings;
    Rect againRect;
    Plan againRoot;
    loadConfigurationFromBytes(&runBytes, &transBytes, againSettings, againRect, againRoot);
    return unopenedSecrets(againSettings, againRoot) == unopenedSecrets(settings, root);
}

}  // namespace

int runSave(const QStringList& args) {
    using namespace vespin;
    if (args.size() != 2) {
        std::fputs("usage: vespin-cfg save DIR OUTDIR\n", stderr);
        return kExitUsage;
    }
    if (!QFileInfo(args[0]).isDir()) {
        std::fprintf(stderr, "vespin-cfg save: %s is not a directory\n", qPrintable(args[0]));
        return kExitUsage;
    }
    if (!QDir().mkpath(args[1])) {
        std::fprintf(stderr, "vespin-cfg save: cannot create %s\n", qPrintable(args[1]));
        return kExitFailed;
    }
    const auto tell = [](const QString& text) {
        std::fprintf(stderr, "vespin-cfg save: %s\n", text.toUtf8().constData());
    };
    AppSettings settings;
    Rect designRect{0, 0, 1024, 768};
    Plan root;
    root.label = QStringLiteral("Plan de synthèse");
    // Loading speaks only of protected secrets it could not open (another user's
    // key, say). Those load empty, their stored form kept aside for the save.
    bool secretLost = false;
    const LoadResult loaded =
        loadConfiguration(withTrailingSeparator(args[0]), settings, designRect, root,
                          [&tell, &secretLost](const QString& text) {
                              secretLost = true;
                              tell(text);
                          });
    if (loaded == LoadResult::Unreadable) {
        // The reason has been told; saving would stand defaults in for the file.
        std::fputs("vespin-cfg save: nothing saved\n", stderr);
        return kExitFailed;
    }
    if (secretLost) {
        if (!unopenedSecretsSurviveSave(settings, designRect, root)) {
            std::fputs("vespin-cfg save: nothing saved, so that the protected secrets are kept\n",
                       stderr);
            return kExitFailed;
        }
        std::fputs(
            "vespin-cfg save: the protected secrets that could not be opened are "
            "written back unchanged\n",
            stderr);
    }
    const SaveResult result = saveConfiguration(
        withTrailingSeparator(args[1]), settings, designRect, root,
        [](const QString& question) {
            std::fprintf(stderr, "vespin-cfg save: question: %s\nvespin-cfg save: answered No\n",
                         question.toUtf8().constData());
            return false;
        },
        tell);
    return result == SaveResult::Saved ? kExitOk : kExitFailed;
}
