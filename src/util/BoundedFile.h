#pragma once

// Reads a whole file that comes from the user's folders (configuration, shortcuts,
// pictures, icons) without ever blocking or growing without bound. The file is
// opened with O_NONBLOCK and checked with fstat before anything is read: a FIFO, a
// device, a socket or a folder is refused at once, like an unreadable file, and a
// file larger than the cap is refused with a message that names the cap. Symbolic
// links are followed; only what they lead to counts. Any thread may call it.

#include <QByteArray>
#include <QString>

namespace vespin {

enum class FileReadStatus {
    Ok,
    Missing,     // no such file (nor a link to one)
    NotRegular,  // a folder, a FIFO, a device, a socket
    TooLarge,    // more bytes than the cap
    Failed,      // the system refused to open or read it (permissions, I/O error)
};

struct FileReadResult {
    FileReadStatus status = FileReadStatus::Failed;
    QByteArray bytes;  // the whole file when status is Ok, else empty
    // Why the file was not read, in French, naming the file (and the cap when too
    // large); empty when status is Ok.
    QString errorText;

    bool ok() const { return status == FileReadStatus::Ok; }
};

inline constexpr qint64 kMiB = 1024 * 1024;

// Reads the whole regular file at path, up to maxBytes.
FileReadResult readBoundedFile(const QString& path, qint64 maxBytes);

// A byte count as the messages show it: "32 Mo", "64 Ko", "100 octets".
QString byteCountText(qint64 bytes);

}  // namespace vespin
