// vespin-cfg save DIR OUTDIR: loads DIR with the configuration loader alone and
// writes it into OUTDIR with the saver; OUTDIR's files rotate into their backups.
// Questions are answered No (printed on stderr with the answer); the new version
// then goes beside the current file as .new and the exit code is 1. Nothing is
// saved when a file of DIR cannot be read or a protected secret of DIR cannot be
// opened by this user.

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

#include "Commands.h"
#include "config/Configuration.h"
#include "model/Plan.h"
#include "util/TextUtils.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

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
    // key, say). Those load empty; saving them would drop them for good.
    bool secretLost = false;
    const LoadResult loaded =
        loadConfiguration(WithTrailingSeparator(args[0]), settings, designRect, root,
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
        std::fputs("vespin-cfg save: nothing saved, so that the protected secrets are kept\n",
                   stderr);
        return kExitFailed;
    }
    const SaveResult result = saveConfiguration(
        WithTrailingSeparator(args[1]), settings, designRect, root,
        [](const QString& question) {
            std::fprintf(stderr, "vespin-cfg save: question: %s\nvespin-cfg save: answered No\n",
                         question.toUtf8().constData());
            return false;
        },
        tell);
    return result == SaveResult::Saved ? kExitOk : kExitFailed;
}
