#include "config/BackupRotation.h"

#include <unistd.h>

#include <QFile>

#include "config/FileUtils.h"

namespace vespin {

QString backupPath(const QString& path, int k) {
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype slash = path.lastIndexOf(u'/');
    if (dot < 0 || dot < slash) {
        return QString();
    }
    return path.left(dot + 1) + QStringLiteral("ba") + QString::number(k);
}

void rotateBackups(const QString& path, const QuestionFn& ask, bool keepFile) {
    if (backupPath(path, 1).isEmpty()) {
        return;
    }
    const auto askRetry = [&ask](const QString& question) { return ask && ask(question); };
    for (int k = kBackupCount; k >= 0; --k) {
        const QString source = k == 0 ? path : backupPath(path, k);
        const QString target = backupPath(path, k + 1);
        if (k == kBackupCount) {
            if (fileExists(source)) {
                deleteMatching(source);
            }
            // The user is expected to remove it meanwhile; it is not tried again.
            while (fileExists(source)) {
                if (!askRetry(QStringLiteral("Impossible de supprimer le fichier ") + source +
                              QStringLiteral("\n Veuillez le supprimer avant de recommencer"
                                             "\n Recommencer ?"))) {
                    return;
                }
            }
            continue;
        }
        if (k == 0 && keepFile) {
            while (!fileExists(target)) {
                if (::link(QFile::encodeName(source).constData(),
                           QFile::encodeName(target).constData()) != 0) {
                    QFile::copy(source, target);
                }
                if (!fileExists(target) &&
                    !askRetry(QStringLiteral("Impossible de copier le fichier ") + source +
                              QStringLiteral(" en ") + target +
                              QStringLiteral("\n Veuillez supprimer ") + target +
                              QStringLiteral(" avant de recommencer \n Recommencer ?"))) {
                    return;
                }
            }
            continue;
        }
        while (fileExists(source)) {
            renameFile(source, target);
            if (fileExists(source) &&
                !askRetry(QStringLiteral("Impossible de renommer le fichier ") + source +
                          QStringLiteral(" en ") + target +
                          QStringLiteral("\n Veuillez supprimer ") + target +
                          QStringLiteral(" avant de recommencer ou vous assurer que personne "
                                         "n'utilise ") +
                          source + QStringLiteral(" \n Recommencer ?"))) {
                return;
            }
        }
    }
}

}  // namespace vespin
