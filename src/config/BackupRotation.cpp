#include "config/BackupRotation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cstdio>

#include "config/FileUtils.h"

namespace vespin {

namespace {

using Slot = RotationSlot;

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

// Moves a file to a name that holds nothing, in one call; false (nothing changed)
// where the target exists or the filesystem cannot rename without replacing.
bool moveToEmptyPlace(const QString& source, const QString& target) {
    return ::renameat2(AT_FDCWD, QFile::encodeName(source).constData(), AT_FDCWD,
                       QFile::encodeName(target).constData(), RENAME_NOREPLACE) == 0;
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

bool checkRotation(const QString& path, const QuestionFn& ask, RotationSlots* seen) {
    if (seen != nullptr) {
        seen->fill(Slot::Empty);
    }
    if (backupPath(path, 1).isEmpty()) {
        return true;
    }
    const auto sourceOf = [&path](int k) { return k == 0 ? path : backupPath(path, k); };
    // A folder, a socket or a device in the rotation would climb one place per save
    // and push a real backup out: it stops the rotation before anything moves.
    RotationSlots places{};
    bool asked = false;
    for (int k = kBackupCount; k >= 0; --k) {
        while ((places[size_t(k)] = slotOf(sourceOf(k))) == Slot::Other) {
            const QString question = k == kBackupCount
                                         ? deletionQuestion(sourceOf(k))
                                         : renamingQuestion(sourceOf(k), backupPath(path, k + 1));
            if (!ask || !ask(question)) {
                return false;
            }
            asked = true;
        }
    }
    if (asked) {
        // The user may have changed other places meanwhile.
        for (int k = 0; k <= kBackupCount; ++k) {
            places[size_t(k)] = slotOf(sourceOf(k));
        }
    }
    if (seen != nullptr) {
        *seen = places;
    }
    return true;
}

bool rotateBackups(const QString& path, const QuestionFn& ask, bool keepFile,
                   const RotationSlots* seen) {
    RotationSlots places{};
    if (seen != nullptr) {
        places = *seen;
    } else if (!checkRotation(path, ask, &places)) {
        return false;
    }
    if (backupPath(path, 1).isEmpty()) {
        return true;
    }
    const auto askRetry = [&ask](const QString& question) { return ask && ask(question); };
    const auto sourceOf = [&path](int k) { return k == 0 ? path : backupPath(path, k); };

    // Each place is moved as it was seen, in one call; a step that fails looks at
    // the place again and asks, as the place may have changed.
    for (int k = kBackupCount; k >= 0; --k) {
        const QString source = sourceOf(k);
        const QString target = backupPath(path, k + 1);
        const Slot slot = places[size_t(k)];
        if (k == kBackupCount) {
            if (slot == Slot::Empty ||
                (slot == Slot::File && ::unlink(QFile::encodeName(source).constData()) == 0)) {
                continue;
            }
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
        if (slot == Slot::Empty) {
            continue;
        }
        if (slot == Slot::File) {
            if (k == 0 && keepFile &&
                ::link(QFile::encodeName(source).constData(),
                       QFile::encodeName(target).constData()) == 0) {
                continue;
            }
            // Where the place above is empty the move cannot replace anything.
            if (moveToEmptyPlace(source, target)) {
                continue;
            }
        }
        for (Slot now = slotOf(source); now != Slot::Empty; now = slotOf(source)) {
            if (now == Slot::File && k == 0 && keepFile &&
                ::link(QFile::encodeName(source).constData(),
                       QFile::encodeName(target).constData()) == 0) {
                break;
            }
            if (now == Slot::File && renameFile(source, target) && slotOf(source) == Slot::Empty) {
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
