#include <gtest/gtest.h>

#include <QList>

#include "ChunkStream.h"
#include "devices/common/LineReader.h"

namespace vespin {
namespace {

struct LineCase {
    const char* name;
    QByteArray input;
    int maxLine;
    QList<QByteArray> lines;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class LineReaderCases : public testing::TestWithParam<LineCase> {};

TEST_P(LineReaderCases, SplitsWhateverTheChunks) {
    const LineCase& c = GetParam();
    for (qint64 chunk : {1, 3, 4096}) {
        test::ChunkStream stream(c.input, chunk);
        LineReader reader(stream, c.maxLine);
        QList<QByteArray> lines;
        QByteArray line;
        while (reader.readLine(line)) {
            lines << line;
        }
        EXPECT_EQ(lines, c.lines) << c.name << " chunk " << chunk;
        EXPECT_FALSE(reader.failed());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineReaderCases,
    testing::Values(LineCase{"crlf", "a\r\nb\r\n", 100, {"a", "b"}},
                    LineCase{"last line without end", "a\nb", 100, {"a", "b"}},
                    LineCase{"empty lines kept", "\n\nx\n", 100, {"", "", "x"}},
                    LineCase{"long line cut, next line whole", "abcdefgh\nij\n", 3, {"abc", "ij"}},
                    LineCase{"nothing", "", 100, {}}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

TEST(LineReader, AFailedStreamEndsTheLinesAndSaysSo) {
    test::ChunkStream stream("a\nb", 1, true);
    LineReader reader(stream);
    QByteArray line;
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "a");
    // The cut-off last line is not handed out as if it were whole.
    EXPECT_FALSE(reader.readLine(line));
    EXPECT_TRUE(reader.failed());
}

}  // namespace
}  // namespace vespin
