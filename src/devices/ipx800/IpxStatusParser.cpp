/*
 * Parses an IPX800 status page one line at a time into a table of output states; readStatusPage
 * passes each line to parseStatusLine and keeps only the lines it recognises.
 */
#include "devices/ipx800/IpxStatusParser.h"

#include <cerrno>
#include <cstdlib>

#include "devices/common/LineReader.h"

namespace vespin {

std::optional<OutputLine> parseStatusLine(const QByteArray& line) {
    qsizetype start = 0;
    while (start < line.size() && line[start] == ' ') {
        ++start;
    }
    QByteArray rest = line.mid(start);
    if (!rest.contains("<led")) {
        return std::nullopt;
    }
    rest = rest.mid(4);
    const qsizetype close = rest.indexOf('>');
    if (close < 0) {
        return std::nullopt;
    }
    // The number as the "%i" conversion reads it: decimal, or with a 0x or 0 prefix.
    const QByteArray number = rest.left(close);
    char* end = nullptr;
    errno = 0;
    // Base 0 accepts the prefixes, and any text after the digits is ignored: "07" gives output 7,
    // "0x1f" gives 31 and "3 " gives 3.
    const long output = std::strtol(number.constData(), &end, 0);
    if (end == number.constData() || errno == ERANGE) {
        return std::nullopt;
    }
    if (output < 0 || output >= kIpxOutputCount) {
        return std::nullopt;
    }
    const QByteArray after = rest.mid(close + 1);
    const qsizetype open = after.indexOf('<');
    // Only the text up to the next "<" counts, so "1</led3>" reads as on, while "1 " or " 1" read
    // as off.
    const QByteArray value = open < 0 ? after : after.left(open);
    return OutputLine{int(output), value == "1" ? 100 : 0};
}

bool readStatusPage(ByteStream& page, OutputStateTable& table,
                    const std::function<bool()>& cancelled, int* outputLines) {
    // The table is cleared first, so an output missing from the page, or not reached before a
    // cancel, reads as off.
    table.fill(0);
    LineReader lines(page);
    QByteArray line;
    int outputs = 0;
    while (!(cancelled && cancelled()) && lines.readLine(line)) {
        if (const auto output = parseStatusLine(line)) {
            table[size_t(output->output)] = output->state;
            ++outputs;
        }
    }
    if (outputLines != nullptr) {
        *outputLines = outputs;
    }
    return !lines.failed();
}

}  // namespace vespin
