/*
 * Table-driven tests of text helpers: lowering, tolerant number reading, yes/no flags, integer and
 * two-decimal writers, space trimming, a closeness test and path splitting. Most tests loop over a
 * case table and SCOPED_TRACE the input, so a failure names its row. Some readers are checked both
 * on QString and on QLatin1String, and the two must give the same result.
 */
#include "util/TextUtils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <limits>

namespace vespin {
namespace {

struct TextCase {
    QString input;
    QString expected;
};

// Only ASCII capitals and small accented letters are changed. In "ÉTAT" the T, A, T are lowered
// and É stays, giving "État". Accented capitals, ÷ ø þ ß and characters past U+00FF come back
// unchanged, and a null string stays null.
TEST(TextUtilsTest, FoldLowerLowersAsciiAndFoldsOnlySmallAccentedLetters) {
    const TextCase cases[] = {
        {u"Périphérique"_qs, u"peripherique"_qs},
        {u"ÉTAT"_qs, u"État"_qs},  // É is not in the table, only ASCII is lowered
        {u"àáâãäåæ ç èéêë ìíîï"_qs, u"aaaaaaa c eeee iiii"_qs},
        {u"ðñòóôõö ùúûü ýÿ"_qs, u"onooooo uuuu yy"_qs},
        {u"÷øþß"_qs, u"÷øþß"_qs},
        {u"ÀÇÐÞ"_qs, u"ÀÇÐÞ"_qs},
        {u"Tab\tEnd\u0152"_qs, u"tab\tend\u0152"_qs},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(foldLower(c.input), c.expected);
    }
}

// Spaces anywhere are skipped, so "  12 3  " reads 123, and reading stops at the first other
// character, so "12abc" gives 12. A sign followed by 0 switches base: "-012" reads octal 12, which
// is 10, and "-0x1A" reads hex 1A, which is 26. Without a sign the leading zero is dropped, so
// "0x1A" gives 0. Values past the int range clamp to its ends.
TEST(TextUtilsTest, TextToIntReadsTolerantly) {
    const struct {
        QString input;
        int expected;
    } cases[] = {
        {u"123"_qs, 123},
        {u"00123"_qs, 123},
        {u"  12 3  "_qs, 123},
        {u"0"_qs, 0},
        {QString(), 0},
        {u"abc"_qs, 0},
        {u"12abc"_qs, 12},
        {u"-012"_qs, -10},  // a sign then 0 reads octal
        {u"-0x1A"_qs, -26},
        {u"-08"_qs, 0},   // 8 is no octal digit
        {u"0x1A"_qs, 0},  // the leading zero is gone, "x1A" is no number
        {u"+42"_qs, 42},
        {u"- 5"_qs, -5},
        {u"\t7"_qs, 7},
        {u"7\u20ac"_qs, 7},
        {u"99999999999"_qs, std::numeric_limits<int>::max()},
        {u"-99999999999"_qs, std::numeric_limits<int>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(textToInt(c.input), c.expected);
        // The same text as ISO-8859-1 bytes, where it has that form.
        const QByteArray latin1 = c.input.toLatin1();
        if (QString::fromLatin1(latin1) == c.input) {
            EXPECT_EQ(textToInt(QLatin1String(latin1)), c.expected) << "ISO-8859-1";
        }
    }
}

// The first comma stands for the decimal point and reading stops at the next comma, so "1,234,5"
// gives 1.234 and "1,2,3,4" gives 1.2. Spaces are skipped and exponents are read. inf, nan and the
// overflowing 1e999 all give 0.
TEST(TextUtilsTest, TextToDoubleAcceptsCommasAsDecimalPoint) {
    const struct {
        QString input;
        double expected;
    } cases[] = {
        {u"21,5"_qs, 21.5},     {u"0,5"_qs, 0.5},           {u"1,234,5"_qs, 1.234},
        {u"1,2,3,4"_qs, 1.2},   {QString(), 0.0},           {u"abc"_qs, 0.0},
        {u" 1 2.5 "_qs, 12.5},  {u"-3.25e2xyz"_qs, -325.0}, {u"+7"_qs, 7.0},
        {u"000.125"_qs, 0.125}, {u"-0,5"_qs, -0.5},         {u"inf"_qs, 0.0},
        {u"nan"_qs, 0.0},       {u"1e999"_qs, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_DOUBLE_EQ(textToDouble(c.input), c.expected);
    }
}

// The name as the JSON reader hands it (ISO-8859-1) against a key, as foldLower
// would compare them.
TEST(TextUtilsTest, FoldedEqualsComparesAsFoldLowerDoes) {
    const struct {
        const char* text;
        const char* key;
        bool expected;
    } cases[] = {
        {"Periph_ID", "periph_id", true}, {"p\xE9riph", "periph", true},
        {"P\xC9RIPH", "periph", false},  // capital accented letters are not folded
        {"SUCCESS", "success", true},     {"succes", "success", false},
        {"success ", "success", false},   {"", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(foldedEquals(QLatin1String(c.text), QLatin1String(c.key)), c.expected);
        // foldedEquals on the raw bytes must agree with decoding them, lowering with foldLower and
        // comparing, including for a trailing space and the empty pair.
        EXPECT_EQ(foldLower(QString::fromLatin1(c.text)) == QLatin1String(c.key), c.expected);
    }
}

TEST(TextUtilsTest, YesNo) {
    // ISO-8859-1 bytes read as their characters: a small o with an accent folds to o.
    for (const char* yes : {"O", "o", "\xF3"}) {
        EXPECT_TRUE(parseYesNo(QLatin1String(yes))) << yes;
        EXPECT_TRUE(parseYesNo(QString::fromLatin1(yes))) << yes;
    }
    for (const char* no : {"Oui", " o", "N", "", "\xD3"}) {
        EXPECT_FALSE(parseYesNo(QLatin1String(no))) << no;
    }
    EXPECT_TRUE(parseYesNo(u"O"_qs));
    EXPECT_TRUE(parseYesNo(u"o"_qs));
    EXPECT_FALSE(parseYesNo(u"Oui"_qs));
    EXPECT_FALSE(parseYesNo(u" o"_qs));
    EXPECT_FALSE(parseYesNo(u"N"_qs));
    EXPECT_FALSE(parseYesNo(QString()));
    EXPECT_EQ(formatYesNo(true), u"O"_qs);
    EXPECT_EQ(formatYesNo(false), u"N"_qs);
}

TEST(TextUtilsTest, IntegerWriters) {
    // INT_MIN is written as -2147483647 - 1 because 2147483648 does not fit in an int literal.
    // formatIntRight pads with spaces and formatIntPadded with zeros; neither cuts a longer
    // number. The zeros go before the sign, so -5 at width 5 gives "000-5".
    EXPECT_EQ(intToText(-2147483647 - 1), u"-2147483648"_qs);
    EXPECT_EQ(formatIntRight(42, 5), u"   42"_qs);
    EXPECT_EQ(formatIntRight(123456, 3), u"123456"_qs);
    EXPECT_EQ(formatIntRight(-7, 0), u"-7"_qs);
    EXPECT_EQ(formatIntPadded(5, 5), u"00005"_qs);
    EXPECT_EQ(formatIntPadded(123456, 5), u"123456"_qs);
    EXPECT_EQ(formatIntPadded(-5, 5), u"000-5"_qs);
}

// Two decimals after a comma, with halves rounded away from zero. 2.675, whose double lies just
// under the half, still gives 2,68, and -0.004 keeps its sign as -0,00.
TEST(TextUtilsTest, FormatDecimal2RoundsHalvesAwayFromZero) {
    const struct {
        double input;
        QString expected;
    } cases[] = {
        {21.5, u"21,50"_qs},     {2.675, u"2,68"_qs},
        {-2.675, u"-2,68"_qs},   {-0.004, u"-0,00"_qs},
        {0.0, u"0,00"_qs},       {0.005, u"0,01"_qs},
        {1e6, u"1000000,00"_qs}, {-1234.5678, u"-1234,57"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(formatDecimal2(c.input), c.expected);
    }
    // Values wider than the usual field are written whole.
    EXPECT_EQ(formatDecimal2(1e25).size(), 29);
}

TEST(TextUtilsTest, SpacesOnlyMeanU0020) {
    // Only U+0020 is trimmed: tabs stay at both ends, and a string made only of spaces trims to
    // empty.
    EXPECT_EQ(trimSpaces(u"  a b  "_qs), u"a b"_qs);
    EXPECT_EQ(trimSpaces(u"\ta \t"_qs), u"\ta \t"_qs);
    EXPECT_EQ(trimSpaces(u"   "_qs), QString());
}

TEST(TextUtilsTest, NearlyEqualIsStrictlyBelowOneHundredThousandth) {
    // The difference must be strictly under 1e-5. 100 against 99.999995 differs by 5e-6 and
    // passes; 0 against 0.00001 differs by exactly the limit and fails.
    EXPECT_TRUE(nearlyEqual(100.0, 99.999995));
    EXPECT_FALSE(nearlyEqual(0.0, 0.00001));
    EXPECT_TRUE(nearlyEqual(-5.0, -5.0));
    EXPECT_FALSE(nearlyEqual(-500.0, 0.0));
}

TEST(TextUtilsTest, ProgramDirectoryEndsWithOneSeparator) {
    const QString previous = QDir::currentPath();
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    ASSERT_TRUE(QDir::setCurrent(temp.path()));
    const QString inTemp = programDirectory();
    ASSERT_TRUE(QDir::setCurrent(u"/"_qs));
    const QString atRoot = programDirectory();
    QDir::setCurrent(previous);

    // programDirectory must give the canonical form of the current directory plus one '/'. At the
    // root the '/' is not doubled.
    EXPECT_EQ(inTemp, QDir(temp.path()).canonicalPath() + u'/');
    EXPECT_EQ(atRoot, u"/"_qs);
}

TEST(TextUtilsTest, withTrailingSeparator) {
    EXPECT_EQ(withTrailingSeparator(u"/srv/panel"_qs), u"/srv/panel/"_qs);
    EXPECT_EQ(withTrailingSeparator(u"/srv/panel/"_qs), u"/srv/panel/"_qs);
    EXPECT_EQ(withTrailingSeparator(u"C:\\Panel\\"_qs), u"C:\\Panel\\"_qs);
    EXPECT_EQ(withTrailingSeparator(QString()), QString());
}

// The last separator, '/' or backslash, stays with the directory. A path ending in one gives an
// empty name, a bare name gives an empty directory, and a dot in a folder name such as v1.2 is not
// taken for an extension.
TEST(TextUtilsTest, SplitDirAndNameKeepsTheLastSeparatorWithTheFolder) {
    const struct {
        QString path;
        QString directory;
        QString name;
    } cases[] = {
        {u"/srv/panel/Run.Cfg"_qs, u"/srv/panel/"_qs, u"Run.Cfg"_qs},
        {u"/srv/panel/"_qs, u"/srv/panel/"_qs, QString()},
        {u"Lisezmoi"_qs, QString(), u"Lisezmoi"_qs},
        {u"/v1.2/notes"_qs, u"/v1.2/"_qs, u"notes"_qs},
        {u"old\\dir\\x.txt"_qs, u"old\\dir\\"_qs, u"x.txt"_qs},
        {QString(), QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Outputs start as "x", so each case proves they are overwritten, even with empty strings.
        QString directory = u"x"_qs;
        QString name = u"x"_qs;
        splitDirAndName(c.path, &directory, &name);
        EXPECT_EQ(directory, c.directory);
        EXPECT_EQ(name, c.name);
    }
    // Outputs may be left out.
    splitDirAndName(u"/a/b.c"_qs, nullptr, nullptr);
}

}  // namespace
}  // namespace vespin
