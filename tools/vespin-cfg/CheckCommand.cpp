// vespin-cfg check DIR: loads DIR's configuration as the panel does and prints the
// settings and the plan tree. Secrets are shown as *** when set, never in clear.

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "Commands.h"
#include "config/Configuration.h"
#include "config/FontText.h"
#include "model/Plan.h"
#include "model/PlanObject.h"
#include "util/TextUtils.h"

namespace {

using namespace vespin;

// Exit codes: 0 when the configuration loads, 1 when it does not, 2 for a wrong call or a path
// that is not a directory.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Indexed by the numeric value of ObjectNature, so the order must follow the enum. natureName
// falls back to NatureN outside the valid range.
const char* const kNatureNames[] = {"PlanAccess", "Previous",   "Eedomus", "IpCamera",
                                    "Date",       "Time",       "Image",   "IpxLamp",
                                    "IpxGate",    "IpxShutter", "IpxMode"};
// Indexed by gesture slot, from 0 up to kGestureSlots - 1.
const char* const kSlotNames[] = {"press", "up", "down", "left", "right"};

// Control characters (C0, DEL, C1) are shown escaped: a label must not be able to
// drive the terminal the listing is read in. A backslash is doubled so that the
// escapes stay unambiguous.
bool needsEscape(QChar c) {
    const char16_t code = c.unicode();
    return code == u'\\' || code < 0x20 || (code >= 0x7F && code < 0xA0);
}

QString escaped(const QString& text) {
    // Text with nothing to escape is returned unchanged at once.
    if (std::none_of(text.begin(), text.end(), needsEscape)) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort code = c.unicode();
        if (code == u'\\') {
            out += QStringLiteral("\\\\");
        } else if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
            // A control character becomes \x and two lowercase hex digits, so a tab prints as \x09
            // and DEL as \x7f. A backslash prints as two backslashes.
            out += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

QString quoted(const QString& text) {
    const QString inside = escaped(text);
    QString out;
    out.reserve(inside.size() + 2);
    out += u'"';
    out += inside;
    out += u'"';
    return out;
}
// An empty secret prints as "" and any other as ***, so a listing shows whether a secret is set
// without showing it.
QString hidden(const QString& secret) {
    return secret.isEmpty() ? QStringLiteral("\"\"") : QStringLiteral("***");
}
// The lines are put together by appending: a listing has a line per object.
QString rectText(const Rect& r) {
    // Each int needs at most 11 characters, as in -2147483648, plus a comma, so 48 bytes hold all
    // four. A rect from 0,0 to 1024,768 prints as "0,0,1024,768".
    char text[4 * 12];
    char* end = text;
    for (const int side : {r.left, r.top, r.right, r.bottom}) {
        if (end != text) {
            *end++ = ',';
        }
        end = std::to_chars(end, text + sizeof text, side).ptr;
    }
    // Digits, minus signs and commas are ASCII, so Latin-1 decoding is exact.
    return QString::fromLatin1(text, end - text);
}

QString natureName(ObjectNature nature) {
    const int n = int(nature);
    return n >= 0 && n < kNatureCount ? QLatin1String(kNatureNames[n])
                                      : QStringLiteral("Nature%1").arg(n);
}

void printLine(const QString& line) {
    // The line goes to stdout as UTF-8 in one fwrite, newline included.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// Parts after the label and rect appear only when they apply. The Eedomus and IPX parts need a
// non-zero number, the camera, target and image parts need the matching nature, and a gesture slot
// needs an action or a scenario.
QString objectLine(const PlanObject& o) {
    QString line;
    line.reserve(128);
    line += QLatin1String("object ");
    line += natureName(o.nature);
    line += u' ';
    line += quoted(o.label);
    line += u' ';
    line += rectText(o.rect);
    if (o.eedomusPeriphId != 0) {
        line += QStringLiteral(" eedomus=") + QString::number(o.eedomusPeriphId);
    }
    if (o.ipxBoard != 0) {
        QStringList relays;
        // Relays are joined with '/', for example relays=3/4.
        for (int relay : o.ipxRelay) {
            relays << QString::number(relay);
        }
        line += QStringLiteral(" ipx=") + QString::number(o.ipxBoard) + QStringLiteral(" relays=") +
                relays.join(u'/');
    }
    if (o.nature == ObjectNature::IpCamera) {
        // Camera hosts are escaped but not quoted. The user is quoted; the password is only marked
        // as set or empty.
        line += QStringLiteral(" camera=%1:%2/%3:%4 user=%5 password=%6")
                    .arg(escaped(o.cameraLanHost))
                    .arg(o.cameraLanPort)
                    .arg(escaped(o.cameraWanHost))
                    .arg(o.cameraWanPort)
                    .arg(quoted(o.cameraUser), hidden(o.cameraPassword));
    }
    if (o.nature == ObjectNature::PlanAccess) {
        line += QStringLiteral(" target=") + QString::number(o.targetPlanNumber);
    }
    if (o.nature == ObjectNature::Image) {
        line += QStringLiteral(" image=") + quoted(o.imagePath);
    }
    for (int slot = 0; slot < kGestureSlots; ++slot) {
        if (o.action[size_t(slot)] != 0 || !o.scenario[size_t(slot)].isEmpty()) {
            line += u' ';
            line += QLatin1String(kSlotNames[slot]);
            line += u'=' + QString::number(o.action[size_t(slot)]) + u':' +
                    quoted(o.scenario[size_t(slot)]);
        }
    }
    return line;
}

void printPlan(const Plan& plan, int depth) {
    // Each level adds two spaces, and a plan's objects sit two further in than its own line.
    // Children follow after all of a plan's objects, depth first.
    const QString indent(depth * 2, u' ');
    printLine(indent + QStringLiteral("plan ") + QString::number(plan.number) + u' ' +
              quoted(plan.label) + QStringLiteral(" picture=") + quoted(plan.imagePath));
    for (const auto& object : plan.objects) {
        printLine(indent + QStringLiteral("  ") + objectLine(*object));
    }
    for (const auto& child : plan.children) {
        printPlan(*child, depth + 1);
    }
}

void printSettings(const AppSettings& s, const Rect& designRect) {
    const auto setting = [](const char* key, const QString& value) {
        printLine(QStringLiteral("setting %1 = %2").arg(QLatin1String(key), value));
    };
    setting("ModeLanCamera", formatYesNo(s.cameraLanMode));
    setting("ModeLanEedomus", formatYesNo(s.eedomusLanMode));
    setting("ModeLanIPX800", formatYesNo(s.ipx800LanMode));
    setting("RepertoireEnregistrement", quoted(s.recordingFolder));
    setting("Resident", formatYesNo(s.resident));
    setting("VeillePossible", formatYesNo(s.sleepAllowed));
    setting("TempVeille1", QString::number(s.sleepDelay1));
    setting("TempVeille2", QString::number(s.sleepDelay2));
    setting("TempVeille3", QString::number(s.sleepDelay3));
    setting("SeuilMiniCamera", QString::number(s.cameraMinThreshold));
    setting("MargeCamera", QString::number(s.cameraMargin));
    setting("Ecran", rectText(designRect));
    setting("AdresseLanEedomus", quoted(s.eedomusLanAddress));
    setting("AdresseWanEedomus", quoted(s.eedomusWanAddress));
    setting("AdresseWanEedomusPort", QString::number(s.eedomusWanPort));
    setting("APIUser", quoted(s.apiUser));
    setting("APISecret", hidden(s.apiSecret));
    setting("ImageVeille", quoted(s.sleepImage));
    // Only boards 1 and 2 are listed; index 0 of ipx800Boards is not printed.
    for (int n = 1; n <= 2; ++n) {
        const Ipx800Board& b = s.ipx800Boards[size_t(n)];
        printLine(QStringLiteral("setting IPX800 %1 = lan=%2 wan=%3 port=%4")
                      .arg(n)
                      .arg(quoted(b.lanAddress), quoted(b.wanAddress))
                      .arg(b.wanPort));
    }
}

}  // namespace

int runCheck(const QStringList& args) {
    if (args.size() != 1) {
        std::fputs("usage: vespin-cfg check DIR\n", stderr);
        return kExitUsage;
    }
    // The argument must be a directory: a missing path or a plain file exits with usage status 2.
    const QFileInfo dir(args.first());
    if (!dir.isDir()) {
        std::fprintf(stderr, "vespin-cfg check: %s is not a directory\n", qPrintable(args.first()));
        return kExitUsage;
    }
    AppSettings settings;
    Rect designRect;
    Plan root;
    root.label = QStringLiteral("Plan de synthèse");
    // The folder path is passed with a trailing separator. Each loader message goes to stderr as
    // it arrives, apart from the listing on stdout.
    const LoadResult loaded = loadConfiguration(
        withTrailingSeparator(dir.filePath()), settings, designRect, root, [](const QString& text) {
            std::fprintf(stderr, "vespin-cfg check: %s\n", text.toUtf8().constData());
        });
    // Settings and plans are printed even when loading failed, so whatever was read can still be
    // seen. Only the exit status tells the outcome.
    printSettings(settings, designRect);
    printPlan(root, 0);
    return loaded == LoadResult::Loaded ? kExitOk : kExitFailed;
}
