// vespin-cfg render DIR OUT.png [--size WxH] [--plan PATH]: loads DIR as the panel
// does, without devices, at the given size (1024x768 by default), shows the plan at
// PATH (child indices from the root, like 0/2; the root by default) and writes
// what the panel shows to OUT.png.

#include <QImageWriter>
#include <QStringList>
#include <cstdio>

#include "Commands.h"
#include "panel/OfflineRender.h"

namespace {

using namespace vespin;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int fail(int code, const QString& text) {
    std::fprintf(stderr, "vespin-cfg render: %s\n", qPrintable(text));
    return code;
}

}  // namespace

int runRender(const QStringList& args) {
    QStringList positional;
    QString sizeText = QStringLiteral("1024x768");
    QString planText;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--size") || arg == QLatin1String("--plan")) {
            if (i + 1 >= args.size()) {
                return fail(kExitUsage, QStringLiteral("%1 needs a value").arg(arg));
            }
            (arg == QLatin1String("--size") ? sizeText : planText) = args[++i];
        } else if (arg.startsWith(QLatin1String("--"))) {
            return fail(kExitUsage, QStringLiteral("unknown option %1").arg(arg));
        } else {
            positional << arg;
        }
    }
    if (positional.size() != 2) {
        return fail(kExitUsage,
                    QStringLiteral("usage: render DIR OUT.png [--size WxH] [--plan PATH]"));
    }
    const std::optional<QSize> size = parseRenderSize(sizeText);
    if (!size) {
        return fail(kExitUsage,
                    QStringLiteral("bad size '%1' (expected WxH, e.g. 1024x768)").arg(sizeText));
    }
    const std::optional<std::vector<int>> planPath = parsePlanPath(planText);
    if (!planPath) {
        return fail(
            kExitUsage,
            QStringLiteral("bad plan path '%1' (expected child indices, e.g. 0/2)").arg(planText));
    }

    const OfflineRenderResult result = renderOffline(positional[0], *size, *planPath);
    for (const QString& warning : result.warnings) {
        std::fprintf(stderr, "vespin-cfg render: warning: %s\n", qPrintable(warning));
    }
    if (result.image.isNull()) {
        return fail(kExitUsage, result.error);
    }
    QImageWriter writer(positional[1], "png");
    if (!writer.write(result.image)) {
        return fail(kExitFailed,
                    QStringLiteral("cannot write %1: %2").arg(positional[1], writer.errorString()));
    }
    return kExitOk;
}
