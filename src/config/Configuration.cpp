#include "config/Configuration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "config/BackupRotation.h"
#include "config/CCompilJSON.h"
#include "config/CEcrireJSON.h"
#include "config/ConfigKeys.h"
#include "config/ConfigLoader.h"
#include "config/ConfigSaver.h"
#include "config/FileUtils.h"
#include "config/SecretBox.h"
#include "model/Plan.h"
#include "util/TextUtils.h"

namespace vespin {

namespace {

const QString kKept = QStringLiteral("\nLes fichiers actuels et leurs sauvegardes sont conservés.");

void tell(const NotifyFn& notify, const QString& text) {
    if (notify) {
        notify(text);
    }
}

void tellSecretLost(const NotifyFn& notify, const SecretBox& secrets) {
    tell(notify,
         QStringLiteral("Un secret protégé de la configuration (APISecret ou mot de passe de "
                        "caméra) n'a pas pu être ouvert : il a été protégé par un autre "
                        "utilisateur, ou la clé de %1 a été perdue (%2).\nIl est laissé vide : "
                        "saisissez-le à nouveau dans le paramétrage.")
             .arg(SecretBox::defaultKeyFolder(), secrets.errorText()));
}

void loadBoth(CCompilJSON* run, CCompilJSON* trans, AppSettings& settings, Rect& designRect,
              Plan& root, const NotifyFn& notify) {
    SecretBox secrets;
    ConfigLoader loader(settings, designRect, secrets);
    if (run != nullptr) {
        loader.loadRun(*run);
    }
    if (trans != nullptr) {
        loader.loadPlan(root, *trans);
    }
    numberChildren(root);
    if (loader.secretLost()) {
        tellSecretLost(notify, secrets);
    }
}

QString lastError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Writes bytes to path, durably: written whole, flushed to the disk, closed. The
// file takes the permissions of like, when like exists. On failure the file is
// removed and error says why.
bool writeDurably(const QString& path, const QByteArray& bytes, const QString& like,
                  QString& error) {
    const QByteArray native = QFile::encodeName(path);
    const int fd =
        ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        error = lastError();
        return false;
    }
    bool ok = true;
    struct stat info {};
    if (::stat(QFile::encodeName(like).constData(), &info) == 0 && S_ISREG(info.st_mode)) {
        ::fchmod(fd, info.st_mode & 07777);
    }
    const char* data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        if (ok) {
            data += n;
            left -= size_t(n);
        } else if (n == 0) {
            errno = ENOSPC;
        }
    }
    ok = ok && ::fsync(fd) == 0;
    if (!ok) {
        error = lastError();
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = lastError();
    }
    if (!ok) {
        ::unlink(native.constData());
    }
    return ok;
}

void syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The name a complete new file waits under until it takes its place.
QString pendingPath(const QString& target) {
    return target + QStringLiteral(".new");
}

bool renameDurably(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        return false;
    }
    QString folder;
    SplitDirAndName(to, &folder, nullptr);
    syncFolder(folder);
    return true;
}

// True when both paths name the same file (one is a hard link of the other).
bool sameFile(const QString& a, const QString& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

struct PendingFile {
    QString target;
    QString temp;
    QByteArray bytes;
};

// Puts the decided new files in place: each current file rotates into the backups
// while keeping its name, and the new one replaces it in a single rename, so a
// reader always finds a whole file. Run.Cfg.new goes last: while it exists the
// save is decided and not finished. Nothing to do when Run.Cfg.new is missing; a
// lone Trans.Cfg.new is the leftover of a save stopped before it was decided.
SaveResult installPending(const QString& dir, const QuestionFn& ask, const NotifyFn& notify) {
    const QString transPath = dir + QLatin1String(keys::kTransFile);
    const QString runPath = dir + QLatin1String(keys::kRunFile);
    if (!fileExists(pendingPath(runPath))) {
        if (fileExists(pendingPath(transPath))) {
            ::unlink(QFile::encodeName(pendingPath(transPath)).constData());
        }
        return SaveResult::Saved;
    }
    SaveResult result = SaveResult::Saved;
    for (const QString& target : {transPath, runPath}) {
        const QString pending = pendingPath(target);
        if (!fileExists(pending)) {
            continue;  // installed before the previous save was cut short
        }
        // A rotation already done by the save that was cut short is not done twice.
        if (fileExists(target) && !sameFile(target, backupPath(target, 1))) {
            rotateBackups(target, ask, true);
        }
        if (!renameDurably(pending, target)) {
            tell(notify, QStringLiteral("La configuration n'a pas pu être mise en place : "
                                        "impossible de renommer %1 en %2 (%3).\nLa nouvelle "
                                        "version reste dans %1, la précédente dans %4.")
                             .arg(pending, target, lastError(), backupPath(target, 1)));
            result = SaveResult::Failed;
            break;
        }
    }
    return result;
}

}  // namespace

void loadConfiguration(const QString& folder, AppSettings& settings, Rect& designRect, Plan& root,
                       const NotifyFn& notify) {
    const QString dir = WithTrailingSeparator(folder);
    // A save cut short after it was decided is finished first. Questions are not
    // asked at this point: a backup in the way stays where it is.
    installPending(dir, {}, {});
    const QString transPath = dir + QLatin1String(keys::kTransFile);
    const QString runPath = dir + QLatin1String(keys::kRunFile);
    CCompilJSON trans;
    const bool haveTrans = fileExists(transPath) && trans.openFile(transPath);
    CCompilJSON run;
    const bool haveRun = fileExists(runPath) && run.openFile(runPath);
    loadBoth(haveRun ? &run : nullptr, haveTrans ? &trans : nullptr, settings, designRect, root,
             notify);
}

void loadConfigurationFromBytes(const QByteArray* runBytes, const QByteArray* transBytes,
                                AppSettings& settings, Rect& designRect, Plan& root,
                                const NotifyFn& notify) {
    CCompilJSON run;
    if (runBytes != nullptr) {
        run.openBytes(*runBytes);
    }
    CCompilJSON trans;
    if (transBytes != nullptr) {
        trans.openBytes(*transBytes);
    }
    loadBoth(runBytes != nullptr ? &run : nullptr, transBytes != nullptr ? &trans : nullptr,
             settings, designRect, root, notify);
}

SaveResult saveConfiguration(const QString& folder, const AppSettings& settings,
                             const Rect& clientRect, const Plan& root, const QuestionFn& ask,
                             const NotifyFn& notify) {
    const QString dir = WithTrailingSeparator(folder);
    // A save of an earlier run that was cut short takes its place in the rotation.
    installPending(dir, ask, notify);
    const Plan* top = &root;
    while (top->parent != nullptr) {
        top = top->parent;
    }

    // Both files are made in memory first: nothing on disk changes until they are
    // complete and their secrets protected.
    SecretBox secrets;
    ConfigSaver saver(settings, clientRect, secrets);
    PendingFile trans{dir + QLatin1String(keys::kTransFile), {}, {}};
    PendingFile run{dir + QLatin1String(keys::kRunFile), {}, {}};
    {
        CEcrireJSON writer;
        writer.openBuffer(&run.bytes);
        saver.writeRun(writer);
        writer.close();
        writer.openBuffer(&trans.bytes);
        saver.savePlan(*top, writer, true);
        writer.close();
    }
    if (saver.secretFailed()) {
        tell(notify, QStringLiteral("La configuration n'a pas été sauvegardée : les secrets n'ont "
                                    "pas pu être protégés (%1).")
                             .arg(saver.secretError()) +
                         kKept);
        return SaveResult::Failed;
    }

    // Each new file goes to a temporary file beside its target and reaches the disk
    // before anything is rotated; a failure there leaves every file as it was.
    for (PendingFile* file : {&trans, &run}) {
        file->temp = file->target + QStringLiteral(".tmp");
        QString error;
        if (!writeDurably(file->temp, file->bytes, file->target, error)) {
            if (file == &run) {
                ::unlink(QFile::encodeName(trans.temp).constData());
            }
            tell(notify, QStringLiteral("La configuration n'a pas été sauvegardée : impossible "
                                        "d'écrire %1 (%2).")
                                 .arg(file->temp, error) +
                             kKept);
            return SaveResult::Failed;
        }
    }

    // Both complete: they take their ".new" names, Run.Cfg's last. From that
    // rename on the save is decided, and a save cut short (the process killed, the
    // power gone) is finished by the next load or save rather than leaving the new
    // Trans.Cfg beside the old Run.Cfg.
    for (PendingFile* file : {&trans, &run}) {
        if (!renameDurably(file->temp, pendingPath(file->target))) {
            const QString error = lastError();
            ::unlink(QFile::encodeName(trans.temp).constData());
            ::unlink(QFile::encodeName(pendingPath(trans.target)).constData());
            ::unlink(QFile::encodeName(run.temp).constData());
            syncFolder(dir);
            tell(notify, QStringLiteral("La configuration n'a pas été sauvegardée : impossible "
                                        "de renommer %1 (%2).")
                                 .arg(file->temp, error) +
                             kKept);
            return SaveResult::Failed;
        }
    }
    return installPending(dir, ask, notify);
}

}  // namespace vespin
