/*
 * Tests the conversion of a font description and a colour to one semicolon-separated text and
 * back, and the short label shown for a font. fontToText writes the face name, then each number
 * padded to a fixed width, then the colour as three byte fields, lowest byte first. fontFromText
 * reads such a text, taking missing or malformed numbers as zero, and fails on an empty face name.
 * One test checks that reading Latin-1 bytes gives exactly what reading the same text as a QString
 * gives.
 */
#include "config/FontText.h"

#include <gtest/gtest.h>

namespace vespin {
namespace {

FontDescriptor arialBold16() {
    FontDescriptor font;
    font.faceName = u"Arial"_qs;
    font.height = -16;
    font.weight = 700;
    font.outPrecision = 3;
    font.clipPrecision = 2;
    font.quality = 1;
    font.pitchAndFamily = 34;
    return font;
}

// Integer fields are padded to width 8, byte fields to 2 and colour bytes to 3. Colour 0x0000FF is
// written as "255;  0;  0", the low byte first.
TEST(FontTextTest, WritesFixedWidthFields) {
    EXPECT_EQ(
        fontToText(arialBold16(), 0x0000FF),
        u"Arial;     -16;       0;       0;       0;     700; 0; 0; 0; 0; 3; 2; 1;34;255;  0;  0"_qs);
    // A font with no face name gives an empty text whatever the colour.
    EXPECT_EQ(fontToText(FontDescriptor{}, 0x123456), QString());

    // Longer numbers are written whole.
    FontDescriptor wide = arialBold16();
    // -123456789 needs ten characters, more than the width of 8, and is still written in full.
    // Colour 0x00FF8001 gives 1, 128, 255.
    wide.height = -123456789;
    wide.charSet = 255;
    const QString text = fontToText(wide, 0x00FF8001);
    EXPECT_TRUE(text.startsWith(u"Arial;-123456789;"_qs)) << text.toStdString();
    EXPECT_TRUE(text.contains(u";255; 3;"_qs)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(u";  1;128;255"_qs)) << text.toStdString();
}

// Each field is set to a value that differs from its default, with the extremes of int, so that a
// field the round trip loses shows as a difference.
TEST(FontTextTest, RoundTripsEveryField) {
    FontDescriptor font;
    font.faceName = u"Comic Sans MS été 0123456789ABC"_qs;  // 31 characters
    ASSERT_EQ(font.faceName.size(), 31);
    font.height = -2147483647 - 1;
    font.width = 2147483647;
    font.escapement = -900;
    font.orientation = 3600;
    font.weight = 400;
    font.italic = 1;
    font.underline = 255;
    font.strikeOut = 7;
    font.charSet = 0xEE;
    font.outPrecision = 10;
    font.clipPrecision = 99;
    font.quality = 100;
    font.pitchAndFamily = 0x80;
    // read.weight and readColor start as stale values, so the test fails if reading leaves a field
    // or the colour untouched.
    for (const uint32_t color : {0x00000000u, 0x00FFFFFFu, 0x00102030u, 0x00FF0000u}) {
        FontDescriptor read;
        read.weight = 5;
        uint32_t readColor = 0xDEADBEEF;
        ASSERT_TRUE(fontFromText(fontToText(font, color), read, readColor));
        EXPECT_EQ(read, font);
        EXPECT_EQ(readColor, color);
    }
}

TEST(FontTextTest, ReadsMissingOrBadNumbersAsZero) {
    FontDescriptor font;
    uint32_t color = 0x00ABCDEF;
    // Even with no colour fields in the text, the colour is overwritten with 0.
    ASSERT_TRUE(fontFromText(u"Verdana"_qs, font, color));
    FontDescriptor expected;
    expected.faceName = u"Verdana"_qs;
    EXPECT_EQ(font, expected);
    EXPECT_EQ(color, 0u);

    // Fields 15 to 17 give the colour: 300 keeps its low byte 0x2C, -1 becomes 0xFF and 7 is taken
    // as it is, giving 0x0007FF2C.
    ASSERT_TRUE(
        fontFromText(u" Tahoma ;12;x;;4;700;257;-1; 0; 0; 0; 0; 0; 0;300;-1;7"_qs, font, color));
    EXPECT_EQ(font.faceName, u"Tahoma"_qs);
    EXPECT_EQ(font.height, 12);
    EXPECT_EQ(font.width, 0);
    EXPECT_EQ(font.escapement, 0);
    EXPECT_EQ(font.orientation, 4);
    EXPECT_EQ(font.italic, 1);       // low 8 bits of 257
    EXPECT_EQ(font.underline, 255);  // low 8 bits of -1
    EXPECT_EQ(color, 0x0007FF2Cu);   // 300 & 0xFF = 0x2C, -1 & 0xFF = 0xFF

    // Long face names are cut to what the descriptor holds.
    ASSERT_TRUE(fontFromText(QString(40, u'F'), font, color));
    EXPECT_EQ(font.faceName, QString(31, u'F'));
}

// A blank or missing face name makes reading fail, resets the font to its default and, unlike a
// successful read, leaves the colour as it was.
TEST(FontTextTest, EmptyTextGivesNoFontAndKeepsTheColour) {
    for (const QString& text : {QString(), u";  12; 0"_qs, u"   "_qs}) {
        SCOPED_TRACE(text.toStdString());
        FontDescriptor font = arialBold16();
        uint32_t color = 0x00123456;
        EXPECT_FALSE(fontFromText(text, font, color));
        EXPECT_EQ(font, FontDescriptor{});
        EXPECT_EQ(color, 0x00123456u);
    }
}

// The configuration's bytes are read without a text in between: the same fonts
// and colours as from the text, for every shape of the form.
TEST(FontTextTest, BytesReadAsTheTextReads) {
    const QByteArray arial = fontToText(arialBold16(), 0x00102030u).toLatin1();
    const QByteArray cases[] = {
        arial,
        "Verdana",
        " Tahoma ;12;x;;4;700;257;-1; 0; 0; 0; 0; 0; 0;300;-1;7",
        QByteArray(40, 'F') + ";-16",
        "Lib\xE9ration Sans;-13;0;0;0;400;0;0;0;0;3;2;1;34;1;2;3;trailing;fields",
        "\"Times; New\";-12;0;0;0;700",
        "A\"r\"ial ;0x10; 010 ;-0",
        "",
        "   ",
        ";  12; 0",
        ";;;;",
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        FontDescriptor fromText = arialBold16();
        FontDescriptor fromBytes = arialBold16();
        uint32_t textColor = 0x00123456;
        uint32_t bytesColor = 0x00123456;
        // The QLatin1String overload reads the bytes directly and must agree with the QString
        // overload on the result, the font and the colour.
        EXPECT_EQ(fontFromText(QLatin1String(bytes), fromBytes, bytesColor),
                  fontFromText(QString::fromLatin1(bytes), fromText, textColor));
        EXPECT_EQ(fromBytes, fromText);
        EXPECT_EQ(bytesColor, textColor);
    }
}

// The height is shown as its absolute value and left out when zero. Weight 600 is not shown and
// 700 or more shows as "Gras". Height INT_MIN prints as 2147483648 without overflowing.
TEST(FontTextTest, Summary) {
    FontDescriptor font = arialBold16();
    font.italic = 1;
    EXPECT_EQ(fontSummary(font), u"Arial, 16, Gras, Italique"_qs);

    font.weight = 600;
    font.italic = 0;
    font.underline = 1;
    EXPECT_EQ(fontSummary(font), u"Arial, 16, Souligné"_qs);

    font.height = 0;
    font.underline = 0;
    for (const int weight : {800, 900}) {
        font.weight = weight;
        EXPECT_EQ(fontSummary(font), u"Arial, Gras"_qs);
    }
    font.height = -2147483647 - 1;
    font.weight = 0;
    EXPECT_EQ(fontSummary(font), u"Arial, 2147483648"_qs);
    // A font with no face name shows as the default label.
    EXPECT_EQ(fontSummary(FontDescriptor{}), u"Par défaut"_qs);
}

}  // namespace
}  // namespace vespin
