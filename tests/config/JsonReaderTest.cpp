#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <ostream>
#include <string_view>

#include "config/JsonTokenizer.h"

using vespin::ByteStream;
using vespin::JsonTokenizer;
using vespin::SymbolKind;

namespace {

// Hands out the bytes in pieces of at most chunkBytes and records whether it was
// asked again after it said the data were over.
class ChunkedStream : public ByteStream {
public:
    ChunkedStream(QByteArray bytes, qint64 chunkBytes)
        : bytes_(std::move(bytes)), chunkBytes_(chunkBytes) {}

    qint64 read(char* buffer, qint64 maxBytes) override {
        if (ended_) {
            readAfterEnd_ = true;
        }
        const qint64 n = std::min({maxBytes, chunkBytes_, qint64(bytes_.size()) - offset_});
        std::copy_n(bytes_.constData() + offset_, n, buffer);
        offset_ += n;
        ++reads_;
        largestAsk_ = std::max(largestAsk_, maxBytes);
        ended_ = n == 0;
        return n;
    }

    bool readAfterEnd_ = false;
    int reads_ = 0;
    qint64 largestAsk_ = 0;

private:
    QByteArray bytes_;
    qint64 chunkBytes_;
    qint64 offset_ = 0;
    bool ended_ = false;
};

QString describe(const vespin::JsonSymbol& s) {
    return QString::fromLatin1(vespin::symbolKindName(s.kind)) + QLatin1Char('|') + s.name +
           QLatin1Char('|') + s.value;
}

// Every symbol up to End, or up to a stall (then "Stalled"). Gives up after a
// bound, so a reader that loops shows as a failure instead of a hang.
QStringList drain(JsonTokenizer& reader, bool alreadyRead, int bound) {
    QStringList out;
    if (!alreadyRead) {
        reader.next();
    }
    for (int i = 0; i < bound; ++i) {
        if (reader.stalled()) {
            out << QStringLiteral("Stalled");
            return out;
        }
        out << describe(reader.symbol());
        if (reader.symbol().kind == SymbolKind::End) {
            return out;
        }
        reader.next();
    }
    out << QStringLiteral("NO END");
    return out;
}

QStringList readMemory(const QByteArray& bytes) {
    JsonTokenizer reader;
    reader.openBytes(bytes);
    return drain(reader, true, int(bytes.size()) + 3);
}

QStringList readStream(const QByteArray& bytes, qint64 chunkBytes, bool* readAfterEnd = nullptr) {
    ChunkedStream stream(bytes, chunkBytes);
    JsonTokenizer reader;
    reader.attachStream(&stream);
    QStringList out = drain(reader, false, int(bytes.size()) + 3);
    if (readAfterEnd != nullptr) {
        *readAfterEnd = stream.readAfterEnd_;
    }
    return out;
}

struct ReaderCase {
    const char* label;
    std::string_view input;  // ISO-8859-1 bytes
    QStringList expected;
};

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

const ReaderCase kCases[] = {
    {"object",
     R"({"A" : "x" , "B":12 })",
     {"ObjectStart||", "Pair|A|x", "Pair|B|12", "ObjectEnd|B|12", "End|B|12"}},
    {"unquoted value trimmed", R"("Key" :   12   ,)", {"Pair|Key|12", "End|Key|12"}},
    // Tabs are blanks before the value, skipped with the others after the colon;
    // after it only spaces are trimmed, so trailing tabs stay.
    {"tabs around unquoted value", "\"Key\" :\t12\t,", {"Pair|Key|12\t", "End|Key|12\t"}},
    {"tabs and spaces around unquoted value",
     "{\"Key\" : \t \t12 \t \t}",
     {"ObjectStart||", "Pair|Key|12 \t \t", "ObjectEnd|Key|12 \t \t", "End|Key|12 \t \t"}},
    {"spaces after trailing tab trimmed", "\"Key\" :12\t  ,", {"Pair|Key|12\t", "End|Key|12\t"}},
    {"inner spaces kept",
     R"({"K" : a b  c })",
     {"ObjectStart||", "Pair|K|a b  c", "ObjectEnd|K|a b  c", "End|K|a b  c"}},
    {"quoted value keeps separators",
     R"("Key" : "a , b ] c")",
     {"Pair|Key|a , b ] c", "End|Key|a , b ] c"}},
    {"quoted value over two lines",
     "\"Key\" : \"line1\r\nline2\"",
     {"Pair|Key|line1line2", "End|Key|line1line2"}},
    {"line feed vanishes in a key, carriage return stays",
     "\"K\r\ney\" : 1",
     {"Pair|K\rey|1", "End|K\rey|1"}},
    {"line feeds vanish in an unquoted value",
     "\"K\" : 1\n2\r\n3}",
     {"Pair|K|123", "ObjectEnd|K|123", "End|K|123"}},
    {"empty quoted value",
     R"({"Key" : "", "N" : 1})",
     {"ObjectStart||", "Pair|Key|", "Pair|N|1", "ObjectEnd|N|1", "End|N|1"}},
    {"empty value before comma",
     R"({"Key" : , "N" : 1})",
     {"ObjectStart||", "Pair|Key|", "Pair|N|1", "ObjectEnd|N|1", "End|N|1"}},
    {"empty value before brace",
     R"({"Key" : })",
     {"ObjectStart||", "Pair|Key|", "ObjectEnd|Key|", "End|Key|"}},
    {"empty value before bracket",
     R"("L" : [ {"Key" : } , "b" : ] ] )",
     {"ArrayStart|L|", "ObjectStart|L|", "Pair|Key|", "ObjectEnd|Key|", "Pair|b|", "ArrayEnd|b|",
      "ArrayEnd|b|", "End|b|"}},
    {"backslash is no escape",
     R"({"Key" : "a\"b" })",
     {"ObjectStart||", "Pair|Key|a\\", "Stalled"}},
    {"array of objects",
     R"("IPX800" : [ { "Numero" : 1 } , { "Numero" : 2 } ])",
     {"ArrayStart|IPX800|", "ObjectStart|IPX800|", "Pair|Numero|1", "ObjectEnd|Numero|1",
      "ObjectStart|Numero|1", "Pair|Numero|2", "ObjectEnd|Numero|2", "ArrayEnd|Numero|2",
      "End|Numero|2"}},
    {"array of strings",
     R"("list" : [ "a", "b" ])",
     {"ArrayStart|list|", "Pair|a|", "Pair|b|", "ArrayEnd|b|", "End|b|"}},
    {"array of numbers stalls", R"("n" : [ 1, 2 ])", {"ArrayStart|n|", "Stalled"}},
    {"keyed object",
     R"({"body" : {"a" : 1}})",
     {"ObjectStart||", "ObjectStart|body|", "Pair|a|1", "ObjectEnd|a|1", "ObjectEnd|a|1",
      "End|a|1"}},
    {"bare string before brace",
     R"({"x" })",
     {"ObjectStart||", "Pair|x|", "ObjectEnd|x|", "End|x|"}},
    {"commas are blanks",
     ",,{,,\"a\":1,,,}",
     {"ObjectStart||", "Pair|a|1", "ObjectEnd|a|1", "End|a|1"}},
    {"NUL is a blank",
     std::string_view("{\0\"a\":1}", 9),
     {"ObjectStart||", "Pair|a|1", "ObjectEnd|a|1", "End|a|1"}},
    {"free-standing bracket stalls", "[ {} ]", {"Stalled"}},
    {"stray letter after a value stalls",
     R"({"a" : "1" x })",
     {"ObjectStart||", "Pair|a|1", "Stalled"}},
    {"colon alone stalls", R"({ : })", {"ObjectStart||", "Stalled"}},
    {"double quote inside an unquoted value is ordinary",
     R"({"a" : 1"2 , "b":3})",
     {"ObjectStart||", "Pair|a|1\"2", "Pair|b|3", "ObjectEnd|b|3", "End|b|3"}},
    {"latin-1 bytes",
     "{\"Temp\xE9rature\" : \"\xE9t\xE9 \xFF\"}",
     {"ObjectStart||", utf8("Pair|Température|été ÿ"), utf8("ObjectEnd|Température|été ÿ"),
      utf8("End|Température|été ÿ")}},
    {"empty input", "", {"End||"}},
    {"blanks only", " \r\n\t, ", {"End||"}},
    {"truncated in a key", R"({"Ke)", {"ObjectStart||", "Pair|Ke|", "End|Ke|"}},
    {"truncated after a key", R"({"Key" )", {"ObjectStart||", "Pair|Key|", "End|Key|"}},
    {"truncated after the colon", R"({"Key" : )", {"ObjectStart||", "Pair|Key|", "End|Key|"}},
    {"truncated in a quoted value",
     R"({"Key" : "va)",
     {"ObjectStart||", "Pair|Key|va", "End|Key|va"}},
    {"truncated in an unquoted value",
     R"({"Key" : 12 )",
     {"ObjectStart||", "Pair|Key|12", "End|Key|12"}},
};

void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.label;
}

class ReaderCases : public testing::TestWithParam<ReaderCase> {};

// Memory mode, stream mode in 1000-byte blocks, and a stream that hands out one
// or a few bytes at a time (a block end inside every token) all give the same.
TEST_P(ReaderCases, SymbolsInEveryMode) {
    const ReaderCase& c = GetParam();
    const QByteArray input(c.input.data(), qsizetype(c.input.size()));
    EXPECT_EQ(readMemory(input), c.expected) << "memory";
    for (qint64 chunk : {qint64(1000), qint64(1), qint64(3)}) {
        bool readAfterEnd = true;
        EXPECT_EQ(readStream(input, chunk, &readAfterEnd), c.expected) << "chunks of " << chunk;
        EXPECT_FALSE(readAfterEnd) << "chunks of " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(Json, ReaderCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ReaderCase>& info) {
                             std::string name = info.param.label;
                             std::replace_if(
                                 name.begin(), name.end(), [](char ch) { return !isalnum(ch); },
                                 '_');
                             return name;
                         });

TEST(JsonReader, EndForEverAndStallForEver) {
    JsonTokenizer reader;
    reader.openBytes(R"({"a" : 1})");
    for (int i = 0; i < 3; ++i) {
        reader.next();
    }
    ASSERT_EQ(reader.symbol().kind, SymbolKind::End);
    for (int i = 0; i < 5; ++i) {
        reader.next();
        EXPECT_EQ(reader.symbol().kind, SymbolKind::End);
        EXPECT_FALSE(reader.stalled());
    }

    JsonTokenizer stuck;
    stuck.openBytes(R"("n" : [ 1, 2 ])");
    ASSERT_EQ(stuck.symbol().kind, SymbolKind::ArrayStart);
    for (int i = 0; i < 5; ++i) {
        stuck.next();
        EXPECT_TRUE(stuck.stalled());
        EXPECT_EQ(stuck.symbol().kind, SymbolKind::ArrayStart);
        EXPECT_EQ(stuck.symbol().name, QStringLiteral("n"));
    }
}

// A document longer than a block, with its awkward bytes placed on the block
// boundary: an accented letter, a key split in two, a CR LF split in two.
TEST(JsonReader, TokensSplitAcrossBlocks) {
    const QByteArray head = "{\"pad\" : \"";
    for (int split : {998, 999, 1000, 1001}) {
        QByteArray doc = head + QByteArray(split - head.size() - 2, 'x') + "\",";
        doc += "\"Temp\xE9rature\" : \"line1\r\nline2\", \"z\" : 9 }";
        ASSERT_GT(doc.size(), 1000);
        const QStringList memory = readMemory(doc);
        ASSERT_EQ(memory.size(), 6);
        EXPECT_EQ(memory[2], QString::fromUtf8("Pair|Température|line1line2"));
        EXPECT_EQ(readStream(doc, 1000), memory) << "split at " << split;
    }
    // The accented byte itself at index 999 and at index 1000.
    for (int at : {999, 1000}) {
        QByteArray doc = "{\"k\" : \"" + QByteArray(at - 8, 'y') + "\xE9\" }";
        ASSERT_EQ(doc[at], '\xE9');
        const QStringList memory = readMemory(doc);
        EXPECT_TRUE(memory[1].endsWith(QChar(0xE9))) << memory[1].right(3).toStdString();
        EXPECT_EQ(readStream(doc, 1000), memory);
    }
}

TEST(JsonReader, StreamAsksForThousandByteBlocks) {
    const QByteArray doc = "{\"k\" : \"" + QByteArray(5000, 'a') + "\"}";
    ChunkedStream stream(doc, 1 << 20);
    JsonTokenizer reader;
    reader.attachStream(&stream);
    reader.next();
    reader.next();
    EXPECT_EQ(reader.symbol().value.size(), 5000);
    EXPECT_EQ(stream.largestAsk_, 1000);
    EXPECT_EQ(stream.reads_, 6);  // five whole blocks, then the two last bytes
}

// Every prefix of a document ends in End in both modes, in a bounded number of
// calls, and the two modes agree on what the prefix holds.
TEST(JsonReader, EveryTruncationEndsInEnd) {
    const QByteArray doc =
        "{\r\n  \"success\" : 1,\r\n  \"body\" : [\r\n    {\r\n      \"periph_id\" : \"12\",\r\n"
        "      \"name\" : \"Temp\xE9rature\",\r\n      \"empty\" : ,\r\n      \"list\" : [ \"a\", "
        "\"b\" ],\r\n      \"v\" : 21.5\r\n    }\r\n  ]\r\n}";
    for (int length = 0; length <= doc.size(); ++length) {
        const QByteArray prefix = doc.left(length);
        const QStringList memory = readMemory(prefix);
        ASSERT_FALSE(memory.isEmpty());
        EXPECT_TRUE(memory.last().startsWith(QLatin1String("End|"))) << length;
        bool readAfterEnd = true;
        EXPECT_EQ(readStream(prefix, 7, &readAfterEnd), memory) << length;
        EXPECT_FALSE(readAfterEnd) << length;
    }
}

TEST(JsonReader, OpenFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Run.Cfg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\r\n  \"Nom\" : \"\xE9t\xE9\"\r\n}");
    file.close();

    JsonTokenizer reader;
    ASSERT_TRUE(reader.openFile(path));
    EXPECT_EQ(reader.symbol().kind, SymbolKind::ObjectStart);  // the first symbol is read
    reader.next();
    EXPECT_EQ(reader.symbol().name, QStringLiteral("Nom"));
    EXPECT_EQ(reader.symbol().value, QString::fromUtf8("été"));

    JsonTokenizer missing;
    EXPECT_FALSE(missing.openFile(dir.filePath(QStringLiteral("absent.Cfg"))));
    EXPECT_EQ(missing.symbol().kind, SymbolKind::Pair);
    EXPECT_TRUE(missing.symbol().name.isEmpty());
}

// A caller that only looks at each symbol costs no copy: in memory mode name and
// value are seen in the input itself. A caller that keeps a text keeps a QString of
// it, whole whatever the reader reads next.
TEST(JsonReader, SymbolTextsAreSeenInTheInputAndCopiesStayWhole) {
    const QByteArray doc =
        "{\"first\" : \"alpha\", \"other\" : \"omega\", \"third\" : \"gamma\", "
        "\"bare key\", \"fifth\" : plain }";
    const char* begin = doc.constData();
    const char* end = begin + doc.size();
    JsonTokenizer reader;
    reader.openBytes(doc);
    reader.next();
    ASSERT_EQ(reader.symbol().name, QStringLiteral("first"));
    for (const QLatin1String text : {reader.symbol().name, reader.symbol().value}) {
        EXPECT_TRUE(text.data() >= begin && text.data() + text.size() <= end) << text.data();
    }
    reader.next();
    ASSERT_EQ(reader.symbol().name, QStringLiteral("other"));

    const QString keptName(reader.symbol().name);
    const QString keptValue(reader.symbol().value);
    const QStringList expected[] = {{"third", "gamma"}, {"bare key", ""}, {"fifth", "plain"}};
    for (const QStringList& pair : expected) {
        reader.next();
        EXPECT_EQ(reader.symbol().name, pair[0]);
        EXPECT_EQ(reader.symbol().value, pair[1]);
    }
    EXPECT_EQ(keptName, QStringLiteral("other"));
    EXPECT_EQ(keptValue, QStringLiteral("omega"));
}

// In stream mode a text seen in a block stays whole when the block is replaced:
// the pair's name while its value arrives in the next block, and the name and value
// still shown by the symbols after the pair. The block boundary falls at each place
// around the pair's end; 1000-byte blocks, as the reader asks, and a block of
// blanks after the brace, so that every byte of the pair's block is replaced.
TEST(JsonReader, StreamTextsOutliveTheirBlock) {
    const QByteArray head = "{\"pad\" : \"";
    const QByteArray pair = "\"Nom\" : \"Valeur\"";
    for (int pairEnd = 990; pairEnd <= 1010; ++pairEnd) {
        QByteArray doc =
            head + QByteArray(pairEnd - int(pair.size()) - head.size() - 2, 'x') + "\"," + pair;
        ASSERT_EQ(doc.size(), pairEnd);
        const QString padding(pairEnd - int(pair.size()) - head.size() - 2, u'x');
        doc += " }" + QByteArray(1000, ' ') + "]";
        const QStringList expected = {"ObjectStart||",       "Pair|pad|" + padding,
                                      "Pair|Nom|Valeur",     "ObjectEnd|Nom|Valeur",
                                      "ArrayEnd|Nom|Valeur", "End|Nom|Valeur"};
        EXPECT_EQ(readStream(doc, 1000), expected) << pairEnd;
        EXPECT_EQ(readMemory(doc), expected) << pairEnd;
    }
}

}  // namespace
