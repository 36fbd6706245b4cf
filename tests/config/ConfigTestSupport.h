/*
 * Gives the configuration tests a temporary key folder through XDG_CONFIG_HOME, byte-level file
 * helpers, and loaders that fill a fresh Loaded record from a folder or from in-memory texts while
 * collecting notices. dumpPlan and dumpTree turn a plan tree into text. Tests compare two dumps to
 * check that a save keeps every stored field. A ScopedKeyHome must exist before any load, save or
 * child process that should use the temporary key folder.
 */
#pragma once

// Shared pieces of the configuration tests: a private key folder for the secrets,
// file helpers, loading into fresh records and a text dump of everything the
// configuration files hold.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "config/AppSettings.h"
#include "config/Configuration.h"
#include "config/FontText.h"
#include "model/Plan.h"
#include "model/PlanObject.h"

namespace vespin::test {

// Points the secret key folder ($XDG_CONFIG_HOME/vespin) at a fresh temporary
// folder for the life of the object.
class ScopedKeyHome {
public:
    // Both members read the variable before the body replaces it, and hadPrevious_ separates
    // "unset" from "set to empty".
    ScopedKeyHome()
        : previous_(qgetenv("XDG_CONFIG_HOME")),
          hadPrevious_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
    }
    // When the variable was unset, it is removed rather than set to an empty value, so the
    // environment returns to its earlier state.
    ~ScopedKeyHome() {
        if (hadPrevious_) {
            qputenv("XDG_CONFIG_HOME", previous_);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
    }
    // Only builds the path; nothing here creates the vespin subfolder.
    QString keyFolder() const { return dir_.path() + QStringLiteral("/vespin"); }

private:
    // Declared first, so it is constructed before the constructor body reads its path.
    QTemporaryDir dir_;
    QByteArray previous_;
    bool hadPrevious_;
};

// A missing or unreadable file gives an empty array, the same as an empty file.
inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates any existing content; true only if the open succeeds and every byte is written.
inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// dataDir("full") gives VESPIN_TEST_DATA + "/full/", with the trailing slash included.
inline QString dataDir(const char* name) {
    return QStringLiteral(VESPIN_TEST_DATA "/") + QLatin1String(name) + u'/';
}

// notify() captures this, so a Loaded must keep its address while the loader calls it. This is why
// the loaders hand it out through unique_ptr.
struct Loaded {
    AppSettings settings;
    Rect designRect;
    std::unique_ptr<Plan> root = std::make_unique<Plan>();
    QStringList notices;
    NotifyFn notify() {
        return [this](const QString& text) { notices << text; };
    }
};

inline std::unique_ptr<Loaded> loadDir(const QString& dir) {
    auto loaded = std::make_unique<Loaded>();
    // loadText does not preset this label. Any dump of a tree from loadDir shows this label
    // wherever the loader leaves it in place.
    loaded->root->label = QStringLiteral("Plan de synthèse");
    loadConfiguration(dir, loaded->settings, loaded->designRect, *loaded->root, loaded->notify());
    return loaded;
}

// Either pointer may be null; the tests pass nullptr for run when only a trans text is at hand.
inline std::unique_ptr<Loaded> loadText(const QByteArray* run, const QByteArray* trans) {
    auto loaded = std::make_unique<Loaded>();
    loadConfigurationFromBytes(run, trans, loaded->settings, loaded->designRect, *loaded->root,
                               loaded->notify());
    return loaded;
}

// Rect{0, 0, 1280, 800} gives "0,0,1280,800".
inline QString rectDump(const Rect& r) {
    return QStringLiteral("%1,%2,%3,%4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
}

// Every field the configuration stores, one line per plan and per object.
inline void dumpPlan(const Plan& plan, int depth, QStringList& out) {
    // Two spaces per level: depth 2 indents by four.
    const QString indent(depth * 2, u' ');
    out << indent + QStringLiteral("plan %1 [%2] [%3] parent=%4")
                        .arg(plan.number)
                        .arg(plan.label, plan.imagePath)
                        .arg(plan.parent ? plan.parent->number : -1);
    for (const auto& o : plan.objects) {
        QStringList f;
        f << o->label << QString::number(int(o->nature)) << QString::number(o->detection)
          << rectDump(o->rect) << QString::number(o->resizable) << QString::number(o->keepAspect);
        // Each object has five slots of scenario, action and relay, all dumped in slot order.
        for (int i = 0; i < 5; ++i) {
            f << o->scenario[i] << QString::number(o->action[i]) << QString::number(o->ipxRelay[i]);
        }
        f << fontToText(o->font, o->textColor) << QString::number(o->eedomusPeriphId)
          << QString::number(o->showIcon) << QString::number(o->showValue)
          << QString::number(o->showTitle) << QString::number(o->ipxBoard) << o->cameraLanHost
          << o->cameraWanHost << QString::number(o->cameraLanPort)
          << QString::number(o->cameraWanPort) << o->cameraUser << o->cameraPassword
          << QString::number(o->continuousRecording) << QString::number(o->targetPlanNumber)
          << o->imagePath << QString::number(o->plan == &plan);
        out << indent + QStringLiteral("  object ") + f.join(u'|');
    }
    // Children follow the parent's objects, one level deeper.
    for (const auto& child : plan.children) {
        dumpPlan(*child, depth + 1, out);
    }
}

// Lines are joined with newlines, with none after the last line.
inline QString dumpTree(const Plan& root) {
    QStringList out;
    dumpPlan(root, 0, out);
    return out.join(u'\n');
}

}  // namespace vespin::test
