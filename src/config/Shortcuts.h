#pragma once

// The optional keyboard shortcut file RaccourciClavier.Txt: one number and one text
// per line, separated by "|". A line beginning with "--" is a comment, "//" starts a
// comment that runs to the end of the line, empty lines are skipped. The file is
// ISO-8859-1, lines end with LF or CR LF. The program never writes it.

#include <QString>
#include <vector>

namespace vespin {

struct ShortcutEntry {
    int number = 0;
    QString text;
    friend bool operator==(const ShortcutEntry&, const ShortcutEntry&) = default;
};

inline constexpr const char* kShortcutFile = "RaccourciClavier.Txt";

// The largest shortcut file read.
inline constexpr qint64 kMaxShortcutFileBytes = 1024 * 1024;

// The entries of folder's shortcut file in file order; none when it is missing or
// cannot be read. When it is there but cannot be read (not a regular file, larger
// than kMaxShortcutFileBytes, no permission), error receives why.
std::vector<ShortcutEntry> loadShortcuts(const QString& folder, QString* error = nullptr);

}  // namespace vespin
