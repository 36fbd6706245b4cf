#include "util/TextUtils.h"

#include <QDir>
#include <QStringView>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vespin {

namespace {

constexpr QChar kSpace = u' ';

// Base letters of U+00E0..U+00FF for foldLower; 0 keeps the character.
constexpr std::array<char16_t, 32> kLowerFold = {
    u'a', u'a', u'a', u'a', u'a', u'a', u'a',  // U+00E0..U+00E6
    u'c',                                      // U+00E7
    u'e', u'e', u'e', u'e',                    // U+00E8..U+00EB
    u'i', u'i', u'i', u'i',                    // U+00EC..U+00EF
    u'o',                                      // U+00F0 eth
    u'n',                                      // U+00F1
    u'o', u'o', u'o', u'o', u'o',              // U+00F2..U+00F6
    0,                                         // U+00F7 division sign
    0,                                         // U+00F8 o with stroke
    u'u', u'u', u'u', u'u',                    // U+00F9..U+00FC
    u'y',                                      // U+00FD
    0,                                         // U+00FE thorn
    u'y',                                      // U+00FF
};

QString removeLeadingZeros(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'0') {
        ++i;
    }
    return text.mid(i);
}

QString removeSpaces(const QString& text) {
    QString result = text;
    result.remove(kSpace);
    return result;
}

QString padLeft(const QString& text, int width) {
    if (text.size() >= width) {
        return text;
    }
    return QString(width - text.size(), kSpace) + text;
}

QString zeroFill(const QString& text, int width) {
    QString result = text;
    if (result.size() < width) {
        result.prepend(QString(width - result.size(), u'0'));
    }
    result.replace(kSpace, u'0');
    return result;
}

// The common preparation of the number readers.
QByteArray numberBytes(const QString& text) {
    return removeLeadingZeros(removeSpaces(trimSpaces(text))).toLatin1();
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isSeparator(QChar c) {
    return c == u'/' || c == u'\\';
}

// Drive (always empty here), folder with its last separator, base name and
// extension with its dot.
void splitPath(const QString& path, QString* drive, QString* directory, QString* name,
               QString* ext) {
    // No drives on this platform; "/" and "\" both end a folder, as in the paths
    // that older configuration files may hold.
    qsizetype nameStart = path.size();
    while (nameStart > 0 && !isSeparator(path[nameStart - 1])) {
        --nameStart;
    }
    const QStringView fileName = QStringView(path).mid(nameStart);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (drive != nullptr) {
        drive->clear();
    }
    if (directory != nullptr) {
        *directory = path.left(nameStart);
    }
    if (name != nullptr) {
        *name = (dot < 0 ? fileName : fileName.left(dot)).toString();
    }
    if (ext != nullptr) {
        *ext = dot < 0 ? QString() : fileName.mid(dot).toString();
    }
}

}  // namespace

QChar foldLowerChar(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z') {
        return QChar(u + (u'a' - u'A'));
    }
    if (u >= 0xE0 && u <= 0xFF && kLowerFold[u - 0xE0] != 0) {
        return QChar(kLowerFold[u - 0xE0]);
    }
    return c;
}

bool foldedEquals(QLatin1String text, QLatin1String lowerAscii) {
    if (text.size() != lowerAscii.size()) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c(static_cast<unsigned char>(text.data()[i]));
        if (foldLowerChar(c).unicode() != static_cast<unsigned char>(lowerAscii.data()[i])) {
            return false;
        }
    }
    return true;
}

QString foldLower(const QString& text) {
    QString result = text;
    for (QChar& c : result) {
        c = foldLowerChar(c);
    }
    return result;
}

namespace {

// The common form of a number in the files, read without building any text:
// spaces around, an optional "-", then 1 to 9 decimal digits without a leading
// zero (or "0" alone). False for anything else, which takes the general path.
char16_t unitAt(QStringView text, qsizetype i) {
    return text[i].unicode();
}

char16_t unitAt(QLatin1String text, qsizetype i) {
    return static_cast<unsigned char>(text.data()[i]);
}

template <typename View>
bool plainInt(View text, int& value) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && unitAt(text, first) == u' ') {
        ++first;
    }
    while (last > first && unitAt(text, last - 1) == u' ') {
        --last;
    }
    const bool negative = first < last && unitAt(text, first) == u'-';
    if (negative) {
        ++first;
    }
    const qsizetype digits = last - first;
    if (digits < 1 || digits > 9 || (unitAt(text, first) == u'0' && (digits > 1 || negative))) {
        return false;
    }
    int n = 0;
    for (qsizetype i = first; i < last; ++i) {
        const char16_t c = unitAt(text, i);
        if (c < u'0' || c > u'9') {
            return false;
        }
        n = n * 10 + (c - u'0');
    }
    value = negative ? -n : n;
    return true;
}

}  // namespace

int textToInt(QStringView text) {
    int plain = 0;
    if (plainInt(text, plain)) {
        return plain;
    }
    if (text.isEmpty()) {
        return 0;
    }
    // Reads like the "%i" scan conversion: blanks, a sign, then decimal digits, or
    // octal after "0" and hexadecimal after "0x". Out-of-range values are clamped.
    const QByteArray bytes = numberBytes(text.toString());
    const char* begin = bytes.constData();
    char* end = nullptr;
    const long long value = std::strtoll(begin, &end, 0);
    if (end == begin) {
        return 0;
    }
    if (value > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (value < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

double textToDouble(const QString& text) {
    QString dotted = text;
    for (int pass = 0; pass < 2; ++pass) {
        const qsizetype comma = dotted.indexOf(u',');
        if (comma >= 0) {
            dotted[comma] = u'.';
        }
    }
    const QByteArray bytes = numberBytes(dotted);
    // std::from_chars, unlike strtod and sscanf, ignores the process locale, which
    // a Qt application sets from the environment.
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    while (first < last && isBlank(*first)) {
        ++first;
    }
    if (first < last && *first == '+' && (last - first < 2 || first[1] != '-')) {
        ++first;
    }
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || ptr == first || !std::isfinite(value)) {
        return 0.0;
    }
    return value;
}

bool parseYesNo(QStringView text) {
    return text.size() == 1 && foldLowerChar(text[0]) == u'o';
}

int textToInt(QLatin1String text) {
    int plain = 0;
    if (plainInt(text, plain)) {
        return plain;
    }
    if (text.isEmpty()) {
        return 0;
    }
    return textToInt(QStringView(QString(text)));
}

bool parseYesNo(QLatin1String text) {
    return text.size() == 1 &&
           foldLowerChar(QChar(static_cast<unsigned char>(text.data()[0]))) == u'o';
}

QString intToText(int value) {
    return QString::number(value);
}

QString formatIntRight(int value, int width) {
    return padLeft(intToText(value), width);
}

QString formatIntPadded(int value, int width) {
    return zeroFill(formatIntRight(value, width), width);
}

QString formatDecimal2(double value) {
    // Nudged away from zero so that a third decimal of exactly 5 rounds outwards.
    const double nudged = value >= 0.0 ? value + 0.000000001 : value - 0.000000001;
    // Room for the largest double in fixed notation.
    std::array<char, 400> buffer{};
    const auto [ptr, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), nudged,
                                         std::chars_format::fixed, 2);
    if (ec != std::errc()) {
        return {};
    }
    QString result = QString::fromLatin1(buffer.data(), ptr - buffer.data());
    const qsizetype point = result.indexOf(u'.');
    if (point >= 0) {
        result[point] = u',';
    }
    return trimSpaces(result);
}

QString formatYesNo(bool flag) {
    return flag ? QStringLiteral("O") : QStringLiteral("N");
}

QString trimSpaces(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == kSpace) {
        ++first;
    }
    while (last > first && text[last - 1] == kSpace) {
        --last;
    }
    return text.mid(first, last - first);
}

bool nearlyEqual(double a, double b) {
    return std::fabs(a - b) < 0.00001;
}

QString programDirectory() {
    return withTrailingSeparator(QDir::currentPath());
}

QString withTrailingSeparator(const QString& folder) {
    if (folder.isEmpty() || isSeparator(folder.back())) {
        return folder;
    }
    return folder + u'/';
}

void splitDirAndName(const QString& path, QString* directory, QString* name) {
    QString drive;
    QString dir;
    QString base;
    QString ext;
    splitPath(path, &drive, &dir, &base, &ext);
    if (directory != nullptr) {
        *directory = drive + dir;
    }
    if (name != nullptr) {
        *name = base + ext;
    }
}

}  // namespace vespin
