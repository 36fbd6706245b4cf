#include "config/Configuration.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "config/BackupRotation.h"
#include "config/ConfigKeys.h"
#include "config/ConfigLoader.h"
#include "config/ConfigSaver.h"
#include "config/FileUtils.h"
#include "config/JsonTokenizer.h"
#include "config/JsonWriter.h"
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

void loadBoth(JsonTokenizer* run, JsonTokenizer* trans, AppSettings& settings, Rect& designRect,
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

// Each new file passes through two names beside its target: ".tmp" while it is
// written, ".pending" once it is whole and on the disk. Run.Cfg.pending is made
// after Trans.Cfg.pending and installed after Trans.Cfg: while it exists the save
// is decided and not finished. ".new" holds a version kept aside because the
// rotation of its file was refused.
QString tempPath(const QString& target) {
    return target + QStringLiteral(".tmp");
}
QString pendingPath(const QString& target) {
    return target + QStringLiteral(".pending");
}
QString asidePath(const QString& target) {
    return target + QStringLiteral(".new");
}

// Writes all of size bytes at data; false with errno set on failure.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Writes durably to the temporary name of target what make writes (written whole,
// flushed to the disk, closed); a leftover of that name is replaced. The file is
// written piece by piece as make produces it, from one buffer of a piece's size.
// Starting each piece's writeback at once (sync_file_range) was measured: no
// faster here, since the final flush dominates, and slower on a busy disk. The
// file takes the permissions of target when target is a regular file.
// On failure nothing is left behind and error says why. Only under the folder's
// lock.
bool writeTemporary(const QString& target, const std::function<void(JsonWriter&)>& make,
                    QString& temp, QString& error) {
    const QByteArray native = QFile::encodeName(tempPath(target));
    ::unlink(native.constData());
    const int fd =
        ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = lastError();
        return false;
    }
    struct stat info {};
    const bool like =
        ::stat(QFile::encodeName(target).constData(), &info) == 0 && S_ISREG(info.st_mode);
    bool ok = ::fchmod(fd, like ? (info.st_mode & 07777) : newFileMode()) == 0;
    if (!ok) {
        error = lastError();
    } else {
        JsonWriter writer;
        writer.openSink([&](const char* data, qsizetype size) {
            if (!writeAll(fd, data, size_t(size))) {
                error = lastError();
                return false;
            }
            return true;
        });
        make(writer);
        ok = writer.close();
        if (ok && ::fsync(fd) != 0) {
            ok = false;
            error = lastError();
        }
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = lastError();
    }
    if (!ok) {
        ::unlink(native.constData());
        return false;
    }
    temp = tempPath(target);
    return true;
}

// Saves into one folder take turns: each holds an advisory lock on a file of the
// folder from its first write to its last rename.
class FolderLock {
public:
    static constexpr int kWaitMs = 30000;
    static constexpr const char* kFileName = ".vespin.lock";

    // Loading only takes a lock file that is there: it creates nothing in the folder.
    enum class Mode { Create, Existing };

    FolderLock(const QString& dir, Mode mode) : path_(dir + QLatin1String(kFileName)) {
        fd_ = ::open(QFile::encodeName(path_).constData(),
                     O_RDONLY | (mode == Mode::Create ? O_CREAT : 0) | O_CLOEXEC | O_NOFOLLOW |
                         O_NONBLOCK | O_NOCTTY,
                     0644);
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
    std::function<void(JsonWriter&)> make;
};

bool renameDurably(const QString& from, const QString& to, const QString& dir) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        return false;
    }
    syncFolder(dir);
    return true;
}

// Whether the name leads to something (a link to nothing does not count).
bool exists(const QString& path) {
    return ::access(QFile::encodeName(path).constData(), F_OK) == 0;
}

void removeFile(const QString& path) {
    ::unlink(QFile::encodeName(path).constData());
}

// True when both names lead to one file: the rotation has linked it into backup 1.
bool sameFile(const QString& a, const QString& b) {
    struct stat first {};
    struct stat second {};
    return ::lstat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::lstat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// A save cancelled: the pending versions of targets are set aside, Run.Cfg's last
// (while it is pending the save is decided), so that no later load installs them.
SaveResult setAsideCancelled(const QString& dir, const QStringList& targets,
                             const NotifyFn& notify) {
    QStringList kept;
    for (const QString& target : targets) {
        const QString pending = pendingPath(target);
        if (fileExists(pending)) {
            const QString aside = asidePath(target);
            kept << (renameDurably(pending, aside, dir) ? aside : pending);
        }
    }
    tell(notify, QStringLiteral("L'enregistrement de la configuration a été interrompu par "
                                "l'arrêt du panneau.") +
                     kKept +
                     (kept.isEmpty() ? QString()
                                     : QStringLiteral("\nLa nouvelle version est enregistrée "
                                                      "dans %1.")
                                           .arg(kept.join(QStringLiteral(", ")))));
    return SaveResult::Failed;
}

// Finishes a save cut short (the process killed, the power lost) once it was
// decided, and drops its leftovers when it was not, so that the folder holds the
// previous configuration or the new one, never a mix. Each pending file rotates
// its current file into the backups (once: a current file that is already backup 1
// has rotated) and takes its place in one rename. A rotation refused keeps the
// current file and sets the pending one aside, as a save does; refused when the
// save is cancelled, it sets aside every version not yet installed. Failed when a
// file could not be installed or was set aside; the user has been told. Under the
// folder's lock.
SaveResult installPending(const QString& dir, const QuestionFn& ask, const NotifyFn& notify,
                          const CancelFn& cancelled = {}) {
    const QString transPath = dir + QLatin1String(keys::kTransFile);
    const QString runPath = dir + QLatin1String(keys::kRunFile);
    for (const QString& target : {transPath, runPath}) {
        removeFile(tempPath(target));
    }
    if (!exists(pendingPath(runPath))) {
        removeFile(pendingPath(transPath));
        return SaveResult::Saved;
    }
    const auto isCancelled = [&cancelled] { return cancelled && cancelled(); };
    const auto rotates = [](const QString& target) {
        return exists(pendingPath(target)) && exists(target) &&
               !sameFile(target, backupPath(target, 1));
    };
    // What the rotations must ask is asked for both files before either is
    // installed: a cancel then leaves both as they were. What is seen here serves
    // the installation below unless a question was asked (the user may have
    // changed the folder meanwhile): a file's steps change nothing of the other's.
    bool asked = false;
    const QuestionFn askNoting = [&ask, &asked](const QString& question) {
        asked = true;
        return ask && ask(question);
    };
    QStringList refused;
    struct Seen {
        bool rotates = false;
        RotationSlots places{};
    };
    std::array<Seen, 2> seen;
    for (const QString& target : {transPath, runPath}) {
        Seen& mine = seen[target == transPath ? 0 : 1];
        mine.rotates = rotates(target);
        if (mine.rotates && !checkRotation(target, ask ? askNoting : QuestionFn(), &mine.places)) {
            if (isCancelled()) {
                return setAsideCancelled(dir, {transPath, runPath}, notify);
            }
            refused << target;
        }
    }
    SaveResult result = SaveResult::Saved;
    // The folder is flushed only where order matters: a rotation is on the disk
    // before its file is replaced, and Trans.Cfg is in place on the disk before
    // Run.Cfg.pending, which says the save is not finished, goes. Run.Cfg's own
    // rename needs no flush: until it reaches the disk Run.Cfg.pending stays, and
    // the next load installs it again.
    bool unflushed = false;
    for (const QString& target : {transPath, runPath}) {
        const QString pending = pendingPath(target);
        const Seen& mine = seen[target == transPath ? 0 : 1];
        if (asked ? !exists(pending) : !mine.rotates && !exists(pending)) {
            continue;  // installed before the cut
        }
        if (asked ? rotates(target) : mine.rotates) {
            if (refused.contains(target) ||
                !rotateBackups(target, ask, true, asked ? nullptr : &mine.places)) {
                if (isCancelled()) {
                    return setAsideCancelled(dir,
                                             target == transPath ? QStringList{transPath, runPath}
                                                                 : QStringList{runPath},
                                             notify);
                }
                result = SaveResult::Failed;
                const QString aside = asidePath(target);
                const bool moved = renameDurably(pending, aside, dir);
                tell(notify, QStringLiteral("La sauvegarde de %1 n'a pas pu être faite : %1 et ses "
                                            "sauvegardes sont conservés tels quels.\nLa nouvelle "
                                            "version est enregistrée dans %2.")
                                 .arg(target, moved ? aside : pending));
                continue;
            }
            unflushed = true;
        }
        if (unflushed) {
            syncFolder(dir);
        }
        if (::rename(QFile::encodeName(pending).constData(),
                     QFile::encodeName(target).constData()) != 0) {
            // Run.Cfg.pending stays: the next load or save tries again.
            const QString error = lastError();
            tell(notify, QStringLiteral("La configuration n'a pas pu être mise en place : "
                                        "impossible de renommer %1 en %2 (%3).\nLa nouvelle "
                                        "version reste dans %1, la précédente dans %2.")
                             .arg(pending, target, error));
            return SaveResult::Failed;
        }
        unflushed = true;
    }
    return result;
}

}  // namespace

FileState fileState(const QString& path) {
    FileState state;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return state;
    }
    state.exists = true;
    state.regular = S_ISREG(info.st_mode);
    state.device = static_cast<qint64>(info.st_dev);
    state.inode = static_cast<qint64>(info.st_ino);
    state.size = static_cast<qint64>(info.st_size);
    state.modifiedNs = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return state;
}

ConfigurationReadAhead readConfigurationAhead(const QString& folder, const Rect& designRect,
                                              const QString& rootLabel) {
    ConfigurationReadAhead ahead;
    ahead.folder = withTrailingSeparator(folder);
    ahead.startRect = designRect;
    ahead.rootLabel = rootLabel;
    ahead.designRect = designRect;
    ahead.key = fileState(SecretBox::defaultKeyFolder() + QLatin1Char('/') +
                          QLatin1String(SecretBox::kKeyFileName));
    // Each state is taken before its file is read: a file replaced in between
    // differs from it at the load. A file that cannot be read is left to the load,
    // which says why.
    const auto read = [&](const char* name, FileState& state, QByteArray& bytes) {
        const QString path = ahead.folder + QLatin1String(name);
        state = fileState(path);
        if (!state.exists) {
            return true;
        }
        FileReadResult file = readBoundedFile(path, JsonTokenizer::kMaxFileBytes);
        bytes = std::move(file.bytes);
        return file.ok();
    };
    QByteArray transBytes;
    QByteArray runBytes;
    if (!read(keys::kTransFile, ahead.trans, transBytes) ||
        !read(keys::kRunFile, ahead.run, runBytes)) {
        return ahead;
    }
    ahead.root = std::make_unique<Plan>();
    ahead.root->label = rootLabel;
    loadConfigurationFromBytes(ahead.run.exists ? &runBytes : nullptr,
                               ahead.trans.exists ? &transBytes : nullptr, ahead.settings,
                               ahead.designRect, *ahead.root,
                               [&ahead](const QString& text) { ahead.told << text; });
    ahead.complete = true;
    return ahead;
}

namespace {

// Whether ahead holds what reading the files of dir now would give.
bool readAheadHolds(const ConfigurationReadAhead& ahead, const QString& dir, const Rect& designRect,
                    const QString& rootLabel) {
    return ahead.complete && ahead.root && ahead.folder == dir && ahead.startRect == designRect &&
           ahead.rootLabel == rootLabel &&
           ahead.trans == fileState(dir + QLatin1String(keys::kTransFile)) &&
           ahead.run == fileState(dir + QLatin1String(keys::kRunFile)) &&
           ahead.key == fileState(SecretBox::defaultKeyFolder() + QLatin1Char('/') +
                                  QLatin1String(SecretBox::kKeyFileName));
}

LoadResult loadLocked(const QString& dir, AppSettings& settings, Rect& designRect, Plan& root,
                      const NotifyFn& notify);

}  // namespace

LoadResult loadConfiguration(const QString& folder, AppSettings& settings, Rect& designRect,
                             std::unique_ptr<Plan>& root, ConfigurationReadAhead* ahead,
                             const NotifyFn& notify) {
    const QString dir = withTrailingSeparator(folder);
    const FolderLock lock(dir, FolderLock::Mode::Existing);
    if (lock.locked()) {
        installPending(dir, {}, notify);
    }
    if (ahead != nullptr && readAheadHolds(*ahead, dir, designRect, root->label)) {
        settings = std::move(ahead->settings);
        designRect = ahead->designRect;
        root = std::move(ahead->root);
        for (const QString& text : std::exchange(ahead->told, {})) {
            tell(notify, text);
        }
        return LoadResult::Loaded;
    }
    return loadLocked(dir, settings, designRect, *root, notify);
}

LoadResult loadConfiguration(const QString& folder, AppSettings& settings, Rect& designRect,
                             Plan& root, const NotifyFn& notify) {
    const QString dir = withTrailingSeparator(folder);
    // A save cut short is finished, or its leftovers dropped, before anything is
    // read, under the lock saves take. Questions cannot be asked here: a refused
    // rotation sets the new version aside.
    const FolderLock lock(dir, FolderLock::Mode::Existing);
    if (lock.locked()) {
        installPending(dir, {}, notify);
    }
    return loadLocked(dir, settings, designRect, root, notify);
}

namespace {

// Reads both files of dir, under its lock when it could be taken.
LoadResult loadLocked(const QString& dir, AppSettings& settings, Rect& designRect, Plan& root,
                      const NotifyFn& notify) {
    LoadResult result = LoadResult::Loaded;
    // A missing file is the normal first start; a file that is there but cannot be
    // read is said, and left alone.
    const auto open = [&](JsonTokenizer& reader, const char* name) {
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
    JsonTokenizer trans;
    const bool haveTrans = open(trans, keys::kTransFile);
    JsonTokenizer run;
    const bool haveRun = open(run, keys::kRunFile);
    loadBoth(haveRun ? &run : nullptr, haveTrans ? &trans : nullptr, settings, designRect, root,
             notify);
    return result;
}

}  // namespace

void loadConfigurationFromBytes(const QByteArray* runBytes, const QByteArray* transBytes,
                                AppSettings& settings, Rect& designRect, Plan& root,
                                const NotifyFn& notify) {
    JsonTokenizer run;
    if (runBytes != nullptr) {
        run.openBytes(*runBytes);
    }
    JsonTokenizer trans;
    if (transBytes != nullptr) {
        trans.openBytes(*transBytes);
    }
    loadBoth(runBytes != nullptr ? &run : nullptr, transBytes != nullptr ? &trans : nullptr,
             settings, designRect, root, notify);
}

SaveResult saveConfiguration(const QString& folder, const AppSettings& settings,
                             const Rect& clientRect, const Plan& root, const QuestionFn& ask,
                             const NotifyFn& notify, const CancelFn& cancelled) {
    const QString dir = withTrailingSeparator(folder);
    if (cancelled && cancelled()) {
        tell(notify, QStringLiteral("La configuration n'a pas été sauvegardée : le panneau "
                                    "s'arrête.") +
                         kKept);
        return SaveResult::Failed;
    }
    const Plan* top = &root;
    while (top->parent != nullptr) {
        top = top->parent;
    }

    // Every secret is protected first: nothing on disk changes unless the files
    // can be made whole. They are then made as they are written.
    SecretBox secrets;
    ConfigSaver saver(settings, clientRect, secrets);
    PendingFile trans{dir + QLatin1String(keys::kTransFile), {}, [&](JsonWriter& writer) {
                          saver.savePlan(*top, writer, true);
                      }};
    PendingFile run{dir + QLatin1String(keys::kRunFile), {}, [&](JsonWriter& writer) {
                        saver.writeRun(writer);
                    }};
    if (!saver.protectSecrets(*top)) {
        tell(notify, QStringLiteral("La configuration n'a pas été sauvegardée : les secrets n'ont "
                                    "pas pu être protégés (%1).")
                             .arg(saver.secretError()) +
                         kKept);
        return SaveResult::Failed;
    }

    const FolderLock lock(dir, FolderLock::Mode::Create);
    if (!lock.locked()) {
        tell(notify, QStringLiteral("La configuration n'a pas été sauvegardée : impossible de "
                                    "verrouiller %1 (%2).")
                             .arg(lock.path(), lock.error()) +
                         kKept);
        return SaveResult::Failed;
    }
    // An earlier save cut short takes its place in the rotation first. One that
    // cannot be installed stays decided: this save must not mix its files in.
    installPending(dir, ask, notify, cancelled);
    if ((cancelled && cancelled()) || exists(pendingPath(run.target))) {
        return SaveResult::Failed;
    }

    // Each new file is written whole to the disk under its temporary name before
    // anything else changes; a failure there leaves every file as it was.
    for (PendingFile* file : {&trans, &run}) {
        QString error;
        if (!writeTemporary(file->target, file->make, file->temp, error)) {
            if (file == &run) {
                removeFile(trans.temp);
            }
            tell(notify, QStringLiteral("La configuration n'a pas été sauvegardée : impossible "
                                        "d'écrire la nouvelle version de %1 (%2).")
                                 .arg(file->target, error) +
                             kKept);
            return SaveResult::Failed;
        }
    }

    // Both whole: they take their pending names, Run.Cfg's last, which decides the
    // save. From there on a save cut short is finished by the next load or save.
    for (PendingFile* file : {&trans, &run}) {
        if (!renameDurably(file->temp, pendingPath(file->target), dir)) {
            const QString error = lastError();
            for (const QString& left : {trans.temp, pendingPath(trans.target), run.temp}) {
                removeFile(left);
            }
            syncFolder(dir);
            tell(notify, QStringLiteral("La configuration n'a pas été sauvegardée : impossible "
                                        "de renommer %1 (%2).")
                                 .arg(file->temp, error) +
                             kKept);
            return SaveResult::Failed;
        }
    }
    return installPending(dir, ask, notify, cancelled);
}

}  // namespace vespin
