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

// The entries of folder's shortcut file in file order; none when it is missing or
// cannot be opened.
std::vector<ShortcutEntry> loadShortcuts(const QString& folder);

}  // namespace vespin
