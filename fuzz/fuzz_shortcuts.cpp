// The keyboard shortcut file on arbitrary bytes: reading ends on every input, keeps
// one entry per line that is neither blank nor a comment, and never keeps a text
// holding a line end or a "//" comment.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "config/Shortcuts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vespin;
    static QTemporaryDir folder;
    {
        QFile file(folder.filePath(QLatin1String(kShortcutFile)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::abort();
        }
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const std::vector<ShortcutEntry> entries = loadShortcuts(folder.path());
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (entries.size() > size_t(bytes.count('\n')) + 1) {
        std::abort();
    }
    for (const ShortcutEntry& entry : entries) {
        if (entry.text.contains(u'\n') || entry.text.contains(QLatin1String("//"))) {
            std::abort();
        }
    }
    return 0;
}
