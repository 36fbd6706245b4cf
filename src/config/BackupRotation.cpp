#include "config/BackupRotation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "config/FileUtils.h"

namespace vespin {

namespace {

// What a place in the rotation holds. A link counts as what it leads to; a link
// that leads nowhere counts as empty.
enum class Slot { Empty, File, Other };

Slot slotOf(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        return Slot::Empty;
    }
    if (S_ISLNK(info.st_mode) && ::stat(native.constData(), &info) != 0) {
        return Slot::Empty;
    }
    return S_ISREG(info.st_mode) ? Slot::File : Slot::Other;
}

QString deletionQuestion(const QString& source) {
    return QStringLiteral("Impossible de supprimer le fichier ") + source +
           QStringLiteral("\n Veuillez le supprimer avant de recommencer\n Recommencer ?");
}

QString renamingQuestion(const QString& source, const QString& target) {
    return QStringLiteral("Impossible de renommer le fichier ") + source + QStringLiteral(" en ") +
           target + QStringLiteral("\n Veuillez supprimer ") + target +
           QStringLiteral(" avant de recommencer ou vous assurer que personne n'utilise ") +
           source + QStringLiteral(" \n Recommencer ?");
}

}  // namespace

QString backupPath(const QString& path, int k) {
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype slash = path.lastIndexOf(u'/');
    if (dot < 0 || dot < slash) {
        return QString();
    }
    return path.left(dot + 1) + QStringLiteral("ba") + QString::number(k);
}

bool checkRotation(const QString& path, const QuestionFn& ask) {
    if (backupPath(path, 1).isEmpty()) {
        return true;
    }
    const auto sourceOf = [&path](int k) { return k == 0 ? path : backupPath(path, k); };
    // A folder, a socket or a device in the rotation would climb one place per save
    // and push a real backup out: it stops the rotation before anything moves.
    for (int k = kBackupCount; k >= 0; --k) {
        while (slotOf(sourceOf(k)) == Slot::Other) {
            const QString question = k == kBackupCount
                                         ? deletionQuestion(sourceOf(k))
                                         : renamingQuestion(sourceOf(k), backupPath(path, k + 1));
            if (!ask || !ask(question)) {
                return false;
            }
        }
    }
    return true;
}

bool rotateBackups(const QString& path, const QuestionFn& ask, bool keepFile) {
    if (!checkRotation(path, ask)) {
        return false;
    }
    if (backupPath(path, 1).isEmpty()) {
        return true;
    }
    const auto askRetry = [&ask](const QString& question) { return ask && ask(question); };
    const auto sourceOf = [&path](int k) { return k == 0 ? path : backupPath(path, k); };

    for (int k = kBackupCount; k >= 0; --k) {
        const QString source = sourceOf(k);
        const QString target = backupPath(path, k + 1);
        if (k == kBackupCount) {
            if (slotOf(source) == Slot::File) {
                deleteMatching(source);
            }
            // The user is expected to remove it meanwhile; it is not tried again.
            while (slotOf(source) != Slot::Empty) {
                if (!askRetry(deletionQuestion(source))) {
                    return false;
                }
            }
            continue;
        }
        for (Slot slot = slotOf(source); slot != Slot::Empty; slot = slotOf(source)) {
            if (slot == Slot::File && k == 0 && keepFile &&
                ::link(QFile::encodeName(source).constData(),
                       QFile::encodeName(target).constData()) == 0) {
                break;
            }
            if (slot == Slot::File && renameFile(source, target) && slotOf(source) == Slot::Empty) {
                break;
            }
            if (!askRetry(renamingQuestion(source, target))) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace vespin
