/*
 * Reads the keyboard shortcut file through TextFile and turns each line into one ShortcutEntry, in
 * file order. Comment text is cut from each line first; a line left blank by that is skipped. Any
 * other line yields an entry. The error text is set only when TextFile reports one, so a missing
 * file gives an empty list and leaves error untouched.
 */
#include "config/Shortcuts.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "config/TextFile.h"
#include "util/TextUtils.h"

namespace vespin {

namespace {

// Decimal: optional sign, then digits, up to the first other character; 0 when
// there are no digits. Out-of-range numbers stop at the int limits.
int decimalOf(const QString& text) {
    const QByteArray latin = text.toLatin1();
    errno = 0;
    // strtol stops at the first non-digit and gives 0 when no digits lead, so "12abc" gives 12 and
    // "abc" gives 0.
    const long value = std::strtol(latin.constData(), nullptr, 10);
    // long can be wider than int, so the value is clamped here instead of being narrowed.
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return int(value);
}

}  // namespace

std::vector<ShortcutEntry> loadShortcuts(const QString& folder, QString* error) {
    std::vector<ShortcutEntry> shortcuts;
    const QString path = withTrailingSeparator(folder) + QLatin1String(kShortcutFile);
    TextFile file(path, TextFile::Mode::Read, kMaxShortcutFileBytes);
    if (error != nullptr && !file.errorText().isEmpty()) {
        *error = QStringLiteral("Les raccourcis clavier ne sont pas chargés : %1.")
                     .arg(file.errorText());
    }
    while (file.readLine()) {
        QString line = file.line();
        // "//" is cut before the "--" test, so "-- note // x" is still dropped whole. The "--"
        // test looks at the very first characters, so a line with spaces before "--" is not a
        // comment.
        const qsizetype comment = line.indexOf(QLatin1String("//"));
        if (comment >= 0) {
            line.truncate(comment);
        }
        if (line.startsWith(QLatin1String("--"))) {
            line.clear();
        }
        if (trimSpaces(line).isEmpty()) {
            continue;
        }
        ShortcutEntry entry;
        // A line with text but no bar still gives an entry, with number 0 and empty text. For
        // example, "12 | Lampe" gives 12 and "Lampe".
        const qsizetype bar = line.indexOf(u'|');
        if (bar >= 0) {
            entry.number = decimalOf(foldLower(trimSpaces(line.left(bar))));
            entry.text = trimSpaces(line.mid(bar + 1));
        }
        shortcuts.push_back(std::move(entry));
    }
    return shortcuts;
}

}  // namespace vespin
