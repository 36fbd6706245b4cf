/*
 * These tests check JsonWriter's exact output and its error reporting. Each test drives one writer
 * through a sequence of begin, write and end calls. The bytes are collected from a buffer, a file,
 * a caller's device or a sink callback, and every target must receive the same bytes. The layout
 * cases compare whole outputs, while other tests feed the output to JsonTokenizer to check that it
 * reads back as written. The last tests cover an open that fails and a device or sink that fails
 * partway through.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <limits>
#include <ostream>

#include "config/JsonTokenizer.h"
#include "config/JsonWriter.h"

using vespin::JsonTokenizer;
using vespin::JsonWriter;
using vespin::SymbolKind;

namespace {

// Opens the writer on a fresh byte array, runs the calls, and checks that close succeeds without
// aborting the test. The returned bytes are the reference output that the file, device and sink
// tests compare against.
QByteArray written(const std::function<void(JsonWriter&)>& calls) {
    QByteArray out;
    JsonWriter writer;
    writer.openBuffer(&out);
    calls(writer);
    EXPECT_TRUE(writer.close());
    return out;
}

struct LayoutCase {
    const char* label;
    std::function<void(JsonWriter&)> calls;
    QByteArray expected;
};

// The expected texts show the layout rules: CRLF line ends, two spaces per nesting level, " : "
// between name and value, and a comma after an item only when another item follows it. No line
// break follows the final closing brace.
const LayoutCase kLayouts[] = {
    {"pairs and an array of one object",
     [](JsonWriter& w) {
         w.beginObject();
         w.writeRawPair("A", "N");
         w.beginArray("B");
         w.beginObject();
         w.writePair("C", "x");
         w.endObject();
         w.endArray();
         w.endObject();
     },
     "{\r\n"
     "  \"A\" : N,\r\n"
     "  \"B\" : [\r\n"
     "    {\r\n"
     "      \"C\" : \"x\"\r\n"
     "    }\r\n"
     "  ]\r\n"
     "}"},
    {"empty object",
     [](JsonWriter& w) {
         // An object with no pairs still gets one line holding only its indentation between its
         // braces.
         w.beginObject();
         w.beginArray("L");
         w.beginObject();
         w.endObject();
         w.endArray();
         w.endObject();
     },
     "{\r\n"
     "  \"L\" : [\r\n"
     "    {\r\n"
     "    \r\n"
     "    }\r\n"
     "  ]\r\n"
     "}"},
    {"two objects of an array, then a pair after the array",
     [](JsonWriter& w) {
         w.beginObject();
         w.beginArray("L");
         w.beginObject();
         w.writeRawPair("N", "1");
         w.endObject();
         w.beginObject();
         w.writeRawPair("N", "2");
         w.endObject();
         w.endArray();
         w.writePair("After", "y");
         w.endObject();
     },
     "{\r\n"
     "  \"L\" : [\r\n"
     "    {\r\n"
     "      \"N\" : 1\r\n"
     "    },\r\n"
     "    {\r\n"
     "      \"N\" : 2\r\n"
     "    }\r\n"
     "  ],\r\n"
     "  \"After\" : \"y\"\r\n"
     "}"},
    {"empty unquoted value before the next pair",
     [](JsonWriter& w) {
         // writeRawPair writes the value unquoted, so an empty raw value leaves nothing between "
         // : " and the comma. writePair writes an empty value as a pair of quotes.
         w.beginObject();
         w.writeRawPair("E", "");
         w.writePair("Q", "");
         w.endObject();
     },
     "{\r\n"
     "  \"E\" : ,\r\n"
     "  \"Q\" : \"\"\r\n"
     "}"},
    {"latin-1 bytes, unrepresentable characters, double quotes",
     [](JsonWriter& w) {
         w.beginObject();
         // The output is Latin-1, so é becomes the single byte E9 and €, which has no Latin-1
         // byte, becomes '?'. Double quotes inside a value become single quotes.
         w.writePair(QString::fromUtf8("Température"), QString::fromUtf8("été ÿ €"));
         w.writePair("Label", "say \"hi\"");
         w.endObject();
     },
     "{\r\n"
     "  \"Temp\xE9rature\" : \"\xE9t\xE9 \xFF ?\",\r\n"
     "  \"Label\" : \"say 'hi'\"\r\n"
     "}"},
    {"numbers, latin-1 views and UTF-8 literals written in place",
     [](JsonWriter& w) {
         w.beginObject();
         // The most negative int cannot be negated within int, so this checks that it is written
         // in full.
         w.writeIntPair("Min", std::numeric_limits<int>::min());
         w.writeIntPair(QLatin1StringView("Port"), 8080);
         w.writePair(QLatin1StringView("Latin"), QLatin1StringView("l'\"\xE9t\xE9\""));
         // The char literals are read as UTF-8 before being written as Latin-1: the two bytes C3
         // A9 become the one byte E9.
         w.writePair("Cl\xC3\xA9", "d\xC3\xA9j\xC3\xA0 \"vu\" \xE2\x82\xAC");
         w.endObject();
     },
     "{\r\n"
     "  \"Min\" : -2147483648,\r\n"
     "  \"Port\" : 8080,\r\n"
     "  \"Latin\" : \"l''\xE9t\xE9'\",\r\n"
     "  \"Cl\xE9\" : \"d\xE9j\xE0 'vu' ?\"\r\n"
     "}"},
    {"a pair after a written line: the comma on a line of its own",
     [](JsonWriter& w) {
         w.beginObject();
         w.writeIntPair("A", 1);
         // writeLine appends its text after the last value, together with the line break. The
         // comma owed to the earlier pair then comes at the start of the next line, at the current
         // indentation.
         w.writeLine("-");
         w.writeIntPair("B", 2);
         w.writeRawPair("C", "O");
         w.endObject();
     },
     "{\r\n"
     "  \"A\" : 1-\r\n"
     "  ,\r\n"
     "  \"B\" : 2,\r\n"
     "  \"C\" : O\r\n"
     "}"},
};

class WriterLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(WriterLayouts, ByteForByte) {
    const QByteArray out = written(GetParam().calls);
    EXPECT_EQ(out, GetParam().expected) << out.toStdString();
}

// gtest uses this to print a parameter by its label instead of dumping its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.label;
}

// gtest names allow only letters, digits and underscores, so every other character becomes '_'.
// For example, "empty object" becomes "empty_object".
INSTANTIATE_TEST_SUITE_P(Json, WriterLayouts, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             std::string name = info.param.label;
                             std::replace_if(
                                 name.begin(), name.end(), [](char ch) { return !isalnum(ch); },
                                 '_');
                             return name;
                         });

// Each symbol is encoded as "Kind|name|value", and reading stops after End. The limit of 1000
// steps ends the loop even if the tokenizer never stalls nor ends. In that case, or if it stalls,
// "Stalled" is appended last, which makes any comparison fail visibly.
QStringList readBack(const QByteArray& bytes) {
    QStringList out;
    JsonTokenizer reader;
    reader.openBytes(bytes);
    for (int i = 0; i < 1000 && !reader.stalled(); ++i) {
        const auto& s = reader.symbol();
        out << QString::fromLatin1(vespin::symbolKindName(s.kind)) + QLatin1Char('|') + s.name +
                   QLatin1Char('|') + s.value;
        if (s.kind == SymbolKind::End) {
            return out;
        }
        reader.next();
    }
    out << QStringLiteral("Stalled");
    return out;
}

// The configuration nests plans inside plans: deeper than the ten levels of a
// fixed table. Every level keeps its own counters and its indentation.
TEST(JsonWriter, DeepNestingReadsBack) {
    constexpr int kLevels = 14;
    const QByteArray out = written([](JsonWriter& w) {
        w.beginObject();
        for (int i = 0; i < kLevels; ++i) {
            w.writeRawPair("Level", QString::number(i));
            w.beginArray("Plans");
            w.beginObject();
        }
        w.writePair("Leaf", "x");
        w.writePair("Leaf2", "y");  // indented deeper than the spaces the writer stores
        for (int i = 0; i < kLevels; ++i) {
            w.endObject();
            w.endArray();
            w.writeRawPair("After", QString::number(i));
        }
        w.endObject();
    });
    // The outer object is depth 1, and each level adds an array and an object. With 14 levels the
    // leaf pairs sit at depth 29, indented by 58 spaces.
    const int leafDepth = 1 + 2 * kLevels;
    EXPECT_TRUE(out.contains("\r\n" + QByteArray(2 * leafDepth, ' ') + "\"Leaf\" : \"x\",\r\n" +
                             QByteArray(2 * leafDepth, ' ') + "\"Leaf2\" : \"y\"\r\n"));
    EXPECT_TRUE(out.endsWith("  \"After\" : 13\r\n}"));

    const QStringList symbols = readBack(out);
    // The count is one outer ObjectStart, plus six symbols per level (Level pair, ArrayStart,
    // ObjectStart, ObjectEnd, ArrayEnd, After pair), plus Leaf, Leaf2, the outer ObjectEnd and
    // End. That gives 1 + 84 + 4 = 89.
    ASSERT_EQ(symbols.size(), 1 + kLevels * 6 + 4);
    EXPECT_EQ(symbols.last(), QStringLiteral("End|After|13"));
    EXPECT_EQ(symbols.count(QStringLiteral("ArrayStart|Plans|")), kLevels);
    EXPECT_TRUE(symbols.contains(QStringLiteral("Pair|Leaf|x")));
}

TEST(JsonWriter, QuotedValuesReadBackAsWritten) {
    // The value holds the structural characters , ] } { : so the reader must not end a quoted
    // value at any of them.
    const QString tricky = QString::fromUtf8("a , b ] c } { : été");
    const QByteArray out = written([&](JsonWriter& w) {
        w.beginObject();
        w.writePair("Texte", tricky);
        w.writePair("Guillemets", "dit \"non\"");
        w.writePair("Suite", "ok");
        w.endObject();
    });
    // ObjectEnd and End repeat the name and value of the last pair read, which is why they carry
    // Suite|ok.
    EXPECT_EQ(readBack(out),
              QStringList({"ObjectStart||", "Pair|Texte|" + tricky, "Pair|Guillemets|dit 'non'",
                           "Pair|Suite|ok", "ObjectEnd|Suite|ok", "End|Suite|ok"}));
}

TEST(JsonWriter, FileAndDeviceGetTheSameBytes) {
    auto calls = [](JsonWriter& w) {
        w.beginObject();
        w.writePair("K", QString::fromUtf8("é"));
        w.endObject();
    };
    const QByteArray expected = written(calls);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Trans.Cfg"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(500, 'z'));  // longer than the new content: must be truncated
    }
    JsonWriter writer;
    ASSERT_TRUE(writer.open(path));
    calls(writer);
    EXPECT_TRUE(writer.close());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), expected);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    JsonWriter onDevice;
    ASSERT_TRUE(onDevice.openDevice(&buffer));
    calls(onDevice);
    EXPECT_TRUE(onDevice.close());
    EXPECT_TRUE(buffer.isOpen());  // the caller's device stays open
    EXPECT_EQ(buffer.data(), expected);
}

// A sink gets the same bytes as a buffer, in pieces of about the size asked for
// (one text longer than a piece comes whole), and a refused piece is reported.
TEST(JsonWriter, SinkGetsTheBufferBytesInPieces) {
    // The 3000 é characters are written as one raw value of 3000 Latin-1 bytes. That is longer
    // than the 1-, 7- and 1000-byte pieces, so one piece may legitimately exceed the requested
    // size.
    const QString longText(3000, QChar(0xE9));
    auto calls = [&](JsonWriter& w) {
        w.beginObject();
        w.beginArray("Objets");
        for (int i = 0; i < 200; ++i) {
            w.beginObject();
            w.writePair("Libelle", QStringLiteral("objet \"%1\" ÿ €").arg(i));
            w.writeIntPair("Nature", i);
            w.writePair("Police", QStringLiteral("Arial"), QLatin1StringView(";  -16; 0"));
            w.endObject();
        }
        w.endArray();
        w.writeRawPair("Long", longText);
        w.endObject();
    };
    const QByteArray expected = written(calls);
    // This makes sure the output is several 1000-byte pieces long. The 1 MiB piece size is larger
    // than the whole output, so that run must deliver exactly one piece.
    ASSERT_GT(expected.size(), 3000 * 2);
    for (const qsizetype pieceBytes :
         {qsizetype(1), qsizetype(7), qsizetype(1000), qsizetype(1) << 20}) {
        SCOPED_TRACE(pieceBytes);
        QByteArray joined;
        qsizetype largest = 0;
        int pieces = 0;
        JsonWriter writer;
        writer.openSink(
            [&](const char* data, qsizetype size) {
                joined.append(data, size);
                largest = std::max(largest, size);
                ++pieces;
                return true;
            },
            pieceBytes);
        calls(writer);
        EXPECT_TRUE(writer.close());
        EXPECT_EQ(joined, expected);
        // Pieces hold about pieceBytes (a writer's slack of 64 more at most), unless
        // one text is longer.
        EXPECT_LE(largest, std::max(pieceBytes, longText.size()) + 64);
        if (pieceBytes >= expected.size()) {
            EXPECT_EQ(pieces, 1);
        } else {
            EXPECT_GT(pieces, 1);
        }
    }

    int offered = 0;
    JsonWriter refusing;
    // The output is far longer than 100 bytes, so a piece is offered while the calls are still
    // running. After the sink refuses it, the writer counts as failed, offers nothing further, and
    // close reports the failure.
    refusing.openSink(
        [&](const char*, qsizetype) {
            ++offered;
            return false;
        },
        100);
    calls(refusing);
    EXPECT_TRUE(refusing.failed());
    EXPECT_FALSE(refusing.close());
    EXPECT_EQ(offered, 1);  // nothing more after the refusal
}

TEST(JsonWriter, UnopenedWriterWritesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    JsonWriter writer;
    // The open fails because the folder "missing" does not exist. The calls that follow write
    // nowhere, close returns false, and no file is created.
    EXPECT_FALSE(writer.open(dir.filePath(QStringLiteral("missing/Run.Cfg"))));
    writer.beginObject();
    writer.writePair("K", "v");
    writer.endObject();
    EXPECT_FALSE(writer.close());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing/Run.Cfg"))));

    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    // A device open only for reading is refused, even by a writer whose earlier open failed.
    EXPECT_FALSE(writer.openDevice(&readOnly));
}

TEST(JsonWriter, FailedWriteIsReported) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    JsonWriter writer;
    ASSERT_TRUE(writer.openDevice(&buffer));
    writer.beginObject();
    buffer.close();  // the device goes away under the writer
    writer.writePair("K", "v");
    // The failure is already visible after the pair is written, before close is called.
    EXPECT_TRUE(writer.failed());
    EXPECT_FALSE(writer.close());
}

}  // namespace
