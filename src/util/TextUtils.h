#pragma once

// Text and value helpers shared by every subsystem: folding of names, tolerant
// readers of configuration and controller texts, the writers of numbers, and a few
// helpers for spaces and paths. None of them keeps state; each returns
// a new text. Only U+0020 counts as a space.

#include <QString>

namespace vespin {

// Folding: ASCII capitals become small letters, Latin-1 small accented letters
// become their base letter.
QString FoldLower(const QString& text);

// Tolerant readers.
int TextToInt(const QString& text);
double TextToDouble(const QString& text);
bool parseYesNo(const QString& text);

// Writers.
QString IntToText(int value);
QString FormatIntRight(int value, int width);
QString FormatIntPadded(int value, int width);
QString FormatDecimal2(double value);
QString formatYesNo(bool flag);

// Spaces.
QString TrimSpaces(const QString& text);

bool NearlyEqual(double a, double b);

// Paths. ProgramDirectory is the current directory ending with the native
// separator; the configuration, icon and component files are looked for there.
// The panel's --folder option makes its folder the current directory at start.
QString ProgramDirectory();
// Appends the native separator unless the folder is empty or already ends with
// "/" or "\".
QString WithTrailingSeparator(const QString& folder);
void SplitDirAndName(const QString& path, QString* directory, QString* name);

}  // namespace vespin
