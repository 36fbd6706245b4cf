#include "config/Configuration.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <cerrno>
#include <cstring>

#include "config/BackupRotation.h"
#include "config/CCompilJSON.h"
#include "config/ConfigKeys.h"
#include "config/ConfigLoader.h"
#include "config/ConfigSaver.h"
#include "config/FileUtils.h"
#include "config/SecretBox.h"
#include "model/Plan.h"
#include "util/BoundedFile.h"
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
                        "utilisateur, ou la clé de %1 a été perdue (%2).\nIl reste tel quel "
                        "dans la configuration, mais n'est pas utilisé : saisissez-le à nouveau "
                        "dans le paramétrage.")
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

// The permissions a new file gets: the process's umask applied to 0666.
mode_t newFileMode() {
    const FileReadResult status = readBoundedFile(QStringLiteral("/proc/self/status"), kMiB);
    const qsizetype at = status.bytes.indexOf("\nUmask:");
    if (at >= 0) {
        bool ok = false;
        const qsizetype end = status.bytes.indexOf('\n', at + 1);
        const uint mask =
            status.bytes.mid(at + 7, end < 0 ? -1 : end - at - 7).trimmed().toUInt(&ok, 8);
        if (ok) {
            return mode_t(0666 & ~mask);
        }
    }
    return 0644;
}

// Writes bytes durably to a new file of a unique name beside target (written
// whole, flushed to the disk, closed) and gives that name in temp. The file takes
// the permissions of target when target is a regular file. On failure nothing is
// left behind and error says why.
bool writeTemporary(const QString& target, const QByteArray& bytes, QString& temp, QString& error) {
    QByteArray native = QFile::encodeName(target + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(native.data(), O_CLOEXEC);
    if (fd < 0) {
        error = lastError();
        return false;
    }
    struct stat info {};
    const bool like =
        ::stat(QFile::encodeName(target).constData(), &info) == 0 && S_ISREG(info.st_mode);
    bool ok = ::fchmod(fd, like ? (info.st_mode & 07777) : newFileMode()) == 0;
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
        return false;
    }
    temp = QFile::decodeName(native);
    return true;
}

// Saves into one folder take turns: each holds an advisory lock on a file of the
// folder from its first write to its last rename.
class FolderLock {
public:
    static constexpr int kWaitMs = 30000;
    static constexpr const char* kFileName = ".vespin.lock";

    explicit FolderLock(const QString& dir) : path_(dir + QLatin1String(kFileName)) {
        fd_ = ::open(QFile::encodeName(path_).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
        if (fd_ < 0) {
            error_ = lastError();
            return;
        }
        struct stat info {};
        if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            error_ = QStringLiteral("ce n'est pas un fichier ordinaire");
            return;
        }
        // Another save normally ends within milliseconds; one that waits on a
        // question to its user is not waited for without end.
        QElapsedTimer waited;
        waited.start();
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() > kWaitMs) {
                error_ = errno == EWOULDBLOCK
                             ? QStringLiteral("un autre enregistrement est en cours")
                             : lastError();
                return;
            }
            ::usleep(5000);
        }
        locked_ = true;
    }
    ~FolderLock() {
        if (fd_ >= 0) {
            ::close(fd_);  // releases the lock
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool locked() const { return locked_; }
    const QString& path() const { return path_; }
    const QString& error() const { return error_; }

private:
    QString path_;
    int fd_ = -1;
    bool locked_ = false;
    QString error_;
};

void syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

struct PendingFile {
    QString target;
    QString temp;
    QByteArray bytes;
};

}  // namespace

LoadResult loadConfiguration(const QString& folder, AppSettings& settings, Rect& designRect,
                             Plan& root, const NotifyFn& notify) {
    const QString dir = WithTrailingSeparator(folder);
    LoadResult result = LoadResult::Loaded;
    // A missing file is the normal first start; a file that is there but cannot be
    // read is said, and left alone.
    const auto open = [&](CCompilJSON& reader, const char* name) {
        if (reader.openFile(dir + QLatin1String(name))) {
            return true;
        }
        if (reader.openStatus() != FileReadStatus::Missing) {
            result = LoadResult::Unreadable;
            tell(notify, QStringLiteral("La configuration n'a pas pu être lue : %1.\nCe fichier "
                                        "est laissé tel quel ; ses réglages par défaut sont "
                                        "utilisés à sa place.")
                             .arg(reader.openError()));
        }
        return false;
    };
    CCompilJSON trans;
    const bool haveTrans = open(trans, keys::kTransFile);
    CCompilJSON run;
    const bool haveRun = open(run, keys::kRunFile);
    loadBoth(haveRun ? &run : nullptr, haveTrans ? &trans : nullptr, settings, designRect, root,
             notify);
    return result;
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
    saver.writeFiles(*top, run.bytes, trans.bytes);
    if (saver.secretFailed()) {
        tell(notify, QStringLiteral("La configuration n'a pas été sauvegardée : les secrets n'ont "
                                    "pas pu être protégés (%1).")
                             .arg(saver.secretError()) +
                         kKept);
        return SaveResult::Failed;
    }

    const FolderLock lock(dir);
    if (!lock.locked()) {
        tell(notify, QStringLiteral("La configuration n'a pas été sauvegardée : impossible de "
                                    "verrouiller %1 (%2).")
                             .arg(lock.path(), lock.error()) +
                         kKept);
        return SaveResult::Failed;
    }

    // Each new file goes to a temporary file of its own beside its target and
    // reaches the disk before anything is rotated; a failure there leaves every
    // file as it was.
    for (PendingFile* file : {&trans, &run}) {
        QString error;
        if (!writeTemporary(file->target, file->bytes, file->temp, error)) {
            if (file == &run) {
                ::unlink(QFile::encodeName(trans.temp).constData());
            }
            tell(notify, QStringLiteral("La configuration n'a pas été sauvegardée : impossible "
                                        "d'écrire la nouvelle version de %1 (%2).")
                                 .arg(file->target, error) +
                             kKept);
            return SaveResult::Failed;
        }
    }

    // Then each file in turn: the current one rotates into the backups and the new
    // one takes its name in a single step. When the rotation cannot complete, the
    // current file is never written over: the new version goes beside it.
    SaveResult result = SaveResult::Saved;
    for (PendingFile* file : {&trans, &run}) {
        const QByteArray temp = QFile::encodeName(file->temp);
        if (fileExists(file->target) && !rotateBackups(file->target, ask)) {
            result = SaveResult::Failed;
            const QString aside = file->target + QStringLiteral(".new");
            const bool moved =
                ::rename(temp.constData(), QFile::encodeName(aside).constData()) == 0;
            tell(notify, QStringLiteral("La sauvegarde de %1 n'a pas pu être faite : %1 et ses "
                                        "sauvegardes sont conservés tels quels.\nLa nouvelle "
                                        "version est enregistrée dans %2.")
                             .arg(file->target, moved ? aside : file->temp));
            continue;
        }
        if (::rename(temp.constData(), QFile::encodeName(file->target).constData()) != 0) {
            tell(notify,
                 QStringLiteral("La configuration n'a pas pu être mise en place : "
                                "impossible de renommer %1 en %2 (%3).\nLa nouvelle "
                                "version reste dans %1, la précédente dans %4.")
                     .arg(file->temp, file->target, lastError(), backupPath(file->target, 1)));
            result = SaveResult::Failed;
        }
    }
    syncFolder(dir);
    return result;
}

}  // namespace vespin
