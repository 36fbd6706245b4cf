/*
 * Names recording, snapshot and deletion-log files after a local time and a label, and resolves
 * where the recording folder lies. Labels pass through one sanitiser, so every name built here
 * shares the same character rules. Folder and name are joined with a separator only when one is
 * lacking.
 */
#include "devices/camera/CameraFileNames.h"

#include <QDir>

#include "util/TextUtils.h"

namespace vespin {

namespace {

// Fixed-width, zero-padded fields keep the names in chronological order when sorted as text;
// 9:05:07 ends the stamp in "_090507".
QString timeStamp(const QDateTime& t) {
    const QDate d = t.date();
    const QTime h = t.time();
    return QString::asprintf("%04d%02d%02d_%02d%02d%02d", d.year(), d.month(), d.day(), h.hour(),
                             h.minute(), h.second());
}

bool refusedInName(QChar c) {
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    // Control characters below 0x20 and DEL are refused along with the listed punctuation.
    return c.unicode() < 0x20 || c.unicode() == 0x7f || refused.contains(c);
}

}  // namespace

QString fileNameLabel(const QString& label) {
    QString safe = label;
    // Characters are replaced in place, so the length never changes: "a/b" becomes "a_b", and an
    // empty label leaves "<stamp>_.Avi".
    for (QChar& c : safe) {
        if (refusedInName(c)) {
            c = QLatin1Char('_');
        }
    }
    return safe;
}

QString videoFileName(const QDateTime& localTime, const QString& label) {
    return timeStamp(localTime) + QLatin1Char('_') + fileNameLabel(label) + QStringLiteral(".Avi");
}

QString snapshotFileName(const QDateTime& localTime, const QString& label) {
    return timeStamp(localTime) + QLatin1Char('_') + fileNameLabel(label) + QStringLiteral(".Jpg");
}

QString housekeepingLogName(const QDateTime& localTime) {
    return QStringLiteral("Supprime_") + timeStamp(localTime) + QStringLiteral(".Txt");
}

QString recordingFolderIn(const QString& configFolder, const QString& recordingFolder) {
    // An empty folder stays empty rather than turning into the configuration folder.
    if (recordingFolder.isEmpty() || QDir::isAbsolutePath(recordingFolder)) {
        return recordingFolder;
    }
    // QDir::absoluteFilePath resolves a relative configuration folder against the current
    // directory before the recording folder is joined to it.
    return withTrailingSeparator(QDir(configFolder).absoluteFilePath(recordingFolder));
}

QString pathInFolder(const QString& folder, const QString& name) {
    // Either separator is accepted at the end, and an empty folder yields the bare name.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ||
        folder.endsWith(QLatin1Char('\\'))) {
        return folder + name;
    }
    return folder + QLatin1Char('/') + name;
}

}  // namespace vespin
