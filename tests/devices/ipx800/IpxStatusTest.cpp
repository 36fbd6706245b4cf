/*
 * Checks the IPX800 status parser: parseStatusLine on single lines, one parameterized case each,
 * and readStatusPage on whole pages read through ChunkStream, including an error page and a stream
 * that fails.
 */
#include <gtest/gtest.h>

#include "ChunkStream.h"
#include "devices/ipx800/IpxStatusParser.h"

namespace vespin {
namespace {

struct LineCase {
    const char* name;
    QByteArray line;
    int output;  // -1: the line changes nothing
    // Expected value when output is 0 or more: 100 for on, 0 otherwise.
    int state;
};

// Lets gtest print the case name for each parameter.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class StatusLineCases : public testing::TestWithParam<LineCase> {};

TEST_P(StatusLineCases, ReadsOutputLinesOnly) {
    const LineCase& c = GetParam();
    const auto parsed = parseStatusLine(c.line);
    if (c.output < 0) {
        EXPECT_FALSE(parsed.has_value());
    } else {
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, (OutputLine{c.output, c.state}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ipx, StatusLineCases,
    testing::Values(LineCase{"on", "<led0>1</led0>", 0, 100},
                    LineCase{"off", "<led0>0</led0>", 0, 0},
                    LineCase{"empty value", "<led4></led4>", 4, 0},
                    LineCase{"other value", "<led4>on</led4>", 4, 0},
                    LineCase{"1 with a space", "<led4>1 </led4>", 4, 0},
                    LineCase{"no closing tag", "<led4>1", 4, 100},
                    LineCase{"indented with spaces", "    <led31>1</led31>", 31, 100},
                    LineCase{"indented with a tab", "\t<led31>1</led31>", -1, 0},
                    LineCase{"hex number", "<led0x1F>1</led0x1F>", 31, 100},
                    LineCase{"octal number", "<led010>1</led010>", 8, 100},
                    LineCase{"output 32", "<led32>1</led32>", -1, 0},
                    LineCase{"negative output", "<led-1>1</led-1>", -1, 0},
                    LineCase{"huge output", "<led99999999999999999999>1</led>", -1, 0},
                    LineCase{"no >", "<led5", -1, 0}, LineCase{"no number", "<led>1</led>", -1, 0},
                    LineCase{"input line", "<btn0>up</btn0>", -1, 0},
                    LineCase{"text before the tag", "x<led3>1</led3>", -1, 0},
                    LineCase{"nothing", "", -1, 0}));

TEST(IpxStatusPage, OutputsMissingFromThePageReadAsOff) {
    test::ChunkStream page(
        "<?xml version=\"1.0\"?>\r\n<response>\r\n<led0>1</led0>\r\n"
        "  <led2>1</led2>\r\n<led2>0</led2>\r\n<led5>1</led5>\r\n"
        "<btn0>up</btn0>\r\n</response>\r\n",
        5);
    OutputStateTable table;
    // Every output is set to 100 first, so the zeros left afterwards show that outputs missing
    // from the page are cleared, not kept.
    table.fill(100);
    int outputLines = 0;
    EXPECT_TRUE(readStatusPage(page, table, {}, &outputLines));
    // Four led lines, with the repeated led2 counted twice. The header and btn lines are not
    // counted.
    EXPECT_EQ(outputLines, 4);
    OutputStateTable expected{};
    expected[0] = 100;
    expected[5] = 100;  // output 2: the last line for it wins
    EXPECT_EQ(table, expected);
}

TEST(IpxStatusPage, AnErrorPageHoldsNoOutputLine) {
    test::ChunkStream page(
        "<!DOCTYPE html>\r\n<html><head><title>401 Unauthorized</title></head>\r\n"
        "<body><h1>Unauthorized</h1></body></html>\r\n",
        7);
    OutputStateTable table{};
    // Starts at -1 so the 0 below proves the count was written. The read still succeeds, so it is
    // the count, not the return value, that tells an error page apart.
    int outputLines = -1;
    EXPECT_TRUE(readStatusPage(page, table, {}, &outputLines));
    EXPECT_EQ(outputLines, 0);
}

TEST(IpxStatusPage, APageThatFailsIsReported) {
    test::ChunkStream page("<led0>1</led0>\n<led1>1", 4, true);
    OutputStateTable table{};
    // A stream that fails after a partial page makes the read report false.
    EXPECT_FALSE(readStatusPage(page, table));
}

}  // namespace
}  // namespace vespin
