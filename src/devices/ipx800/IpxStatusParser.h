#pragma once

// The status page of an IPX800 board: one element per line, "<ledK>V</ledK>" for
// output K (0 to 31); V "1" is on (100), anything else off (0). Lines are taken as
// the board writes them: leading spaces are dropped, a tab is not (such a line
// reads as nothing). Pure; any thread.

#include <QByteArray>
#include <array>
#include <functional>
#include <optional>

#include "config/ByteStream.h"

namespace vespin {

inline constexpr int kIpxOutputCount = 32;
using OutputStateTable = std::array<int, kIpxOutputCount>;

struct OutputLine {
    int output = 0;
    int state = 0;  // 100 or 0
    friend bool operator==(const OutputLine&, const OutputLine&) = default;
};

// An output line, or nothing for any other line and for outputs outside 0..31.
std::optional<OutputLine> parseStatusLine(const QByteArray& line);

// Reads a page into a table cleared to 0. cancelled (optional) is tested before
// each line; the lines read until then stay. False when the page failed while being
// read. outputLines (optional) receives how many output lines the page held.
bool readStatusPage(ByteStream& page, OutputStateTable& table,
                    const std::function<bool()>& cancelled = {}, int* outputLines = nullptr);

}  // namespace vespin
