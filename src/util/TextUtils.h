#pragma once

// Text and value helpers shared by every subsystem: folding of names, tolerant
// readers of configuration and controller texts, the writers of numbers, and a few
// helpers for spaces and paths. None of them keeps state; each returns
// a new text. Only U+0020 counts as a space.

#include <QLatin1String>
#include <QString>
#include <QStringView>

namespace vespin {

// Folding: ASCII capitals become small letters, Latin-1 small accented letters
// become their base letter.
QString foldLower(const QString& text);
// The same for one character.
QChar foldLowerChar(QChar c);
// foldLower(text) == lowerAscii, without making a text; lowerAscii is ASCII with no
// capitals.
bool foldedEquals(QLatin1String text, QLatin1String lowerAscii);

// Tolerant readers.
int textToInt(QStringView text);
double textToDouble(const QString& text);
bool parseYesNo(QStringView text);
// The same on ISO-8859-1 bytes, such as the JSON reader's texts.
int textToInt(QLatin1String text);
bool parseYesNo(QLatin1String text);

// Writers.
QString intToText(int value);
QString formatIntRight(int value, int width);
QString formatIntPadded(int value, int width);
QString formatDecimal2(double value);
QString formatYesNo(bool flag);

// Spaces.
QString trimSpaces(const QString& text);

bool nearlyEqual(double a, double b);

// Paths. programDirectory is the current directory ending with the native
// separator; the configuration, icon and component files are looked for there.
// The panel's --folder option makes its folder the current directory at start.
QString programDirectory();
// Appends the native separator unless the folder is empty or already ends with
// "/" or "\".
QString withTrailingSeparator(const QString& folder);
void splitDirAndName(const QString& path, QString* directory, QString* name);

}  // namespace vespin
