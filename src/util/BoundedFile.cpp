/*
 * Reads a whole regular file into memory but refuses anything larger than a byte cap, reporting
 * each failure with a status and a French message built from the path and the system's reason. The
 * file is opened once, checked with fstat on that same descriptor and read in chunks until end of
 * file, so the cap holds even when the reported size is wrong.
 */
#include "util/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vespin {

namespace {

FileReadResult failure(FileReadStatus status, const QString& text) {
    FileReadResult result;
    result.status = status;
    result.errorText = text;
    return result;
}

QString systemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Closes the descriptor on every way out.
struct Descriptor {
    // Negative when the open failed, so the destructor closes nothing.
    int fd;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

}  // namespace

QString byteCountText(qint64 bytes) {
    // Uses the largest unit that divides the count exactly: 2097152 gives 2 Mo, 3072 gives 3 Ko,
    // 1536 gives 1536 octets.
    if (bytes >= kMiB && bytes % kMiB == 0) {
        return QStringLiteral("%1 Mo").arg(bytes / kMiB);
    }
    if (bytes >= 1024 && bytes % 1024 == 0) {
        return QStringLiteral("%1 Ko").arg(bytes / 1024);
    }
    return QStringLiteral("%1 octets").arg(bytes);
}

FileReadResult readBoundedFile(const QString& path, qint64 maxBytes) {
    if (path.isEmpty()) {
        return failure(FileReadStatus::Missing, QStringLiteral("aucun fichier indiqué"));
    }
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting.
    const Descriptor file{::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) {
        // Only ENOENT counts as Missing; a refused permission and every other error count as
        // Failed.
        const bool missing = errno == ENOENT;
        return failure(
            missing ? FileReadStatus::Missing : FileReadStatus::Failed,
            QStringLiteral("le fichier %1 n'a pas pu être ouvert : %2").arg(path, systemReason()));
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        return failure(
            FileReadStatus::Failed,
            QStringLiteral("le fichier %1 n'a pas pu être lu : %2").arg(path, systemReason()));
    }
    // Checked on the open descriptor, so what is checked is the file that is then read; devices,
    // FIFOs and folders are refused here.
    if (!S_ISREG(info.st_mode)) {
        return failure(FileReadStatus::NotRegular,
                       QStringLiteral("%1 n'est pas un fichier ordinaire%2")
                           .arg(path, S_ISDIR(info.st_mode) ? QStringLiteral(" (c'est un dossier)")
                                                            : QString()));
    }
    const auto tooLarge = [&] {
        return failure(FileReadStatus::TooLarge,
                       QStringLiteral("le fichier %1 dépasse la taille maximale de %2")
                           .arg(path, byteCountText(maxBytes)));
    };
    // A reported size over the cap fails before any byte is read.
    if (info.st_size > maxBytes) {
        return tooLarge();
    }
    // The size is a hint only (a file of /proc says 0, a file may grow meanwhile):
    // reading goes on to the end, one byte past the cap at most.
    QByteArray bytes;
    // Example: st_size 10 with a cap of 100 reserves 11 bytes, room for the file plus the one byte
    // that would show it grew; st_size 0 reserves 1.
    bytes.reserve(qsizetype(std::clamp<qint64>(info.st_size + 1, 1, maxBytes + 1)));
    constexpr qint64 kChunk = 64 * 1024;
    for (;;) {
        // The reserved space first: a file of the size it said needs no growing.
        const qint64 reserved = qint64(bytes.capacity()) - qint64(bytes.size());
        // Takes the smallest of 64 KiB, what is left up to one byte past the cap, and the reserved
        // space, so the buffer never passes maxBytes + 1.
        const qint64 room = std::min(
            {kChunk, maxBytes + 1 - qint64(bytes.size()), reserved > 0 ? reserved : kChunk});
        const qsizetype before = bytes.size();
        bytes.resize(before + qsizetype(room));
        const ssize_t n = ::read(file.fd, bytes.data() + before, size_t(room));
        // An interrupted read is retried after undoing the resize.
        if (n < 0 && errno == EINTR) {
            bytes.resize(before);
            continue;
        }
        if (n < 0) {
            return failure(
                FileReadStatus::Failed,
                QStringLiteral("le fichier %1 n'a pas pu être lu : %2").arg(path, systemReason()));
        }
        bytes.resize(before + qsizetype(n));
        // Holding more than maxBytes means the file is too large, whatever its size said.
        if (bytes.size() > maxBytes) {
            return tooLarge();
        }
        // Only a read of 0 bytes, the end of the file, ends the loop with success.
        if (n == 0) {
            break;
        }
    }
    FileReadResult result;
    result.status = FileReadStatus::Ok;
    result.bytes = std::move(bytes);
    return result;
}

}  // namespace vespin
