// The JSON reader on arbitrary bytes: memory mode and stream mode must give the
// same symbols, end or stall within a bounded number of calls, and never ask the
// stream again after it said the data were over.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzByteStream.h"
#include "config/JsonTokenizer.h"

namespace {

struct Seen {
    vespin::SymbolKind kind;
    QString name;
    QString value;
    bool stalled;
    bool operator==(const Seen&) const = default;
};

// Symbols up to End or a stall; each non-final call must have consumed input, so
// size + 2 calls always suffice.
std::vector<Seen> drain(vespin::JsonTokenizer& reader, size_t size) {
    std::vector<Seen> out;
    for (size_t i = 0; i < size + 2; ++i) {
        const auto& s = reader.symbol();
        out.push_back({s.kind, s.name, s.value, reader.stalled()});
        if (reader.stalled() || s.kind == vespin::SymbolKind::End) {
            return out;
        }
        reader.next();
    }
    std::abort();  // neither End nor a stall
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vespin::JsonTokenizer memory;
    memory.openBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const std::vector<Seen> expected = drain(memory, size);

    // Whole 1000-byte blocks, and short reads that put a block end everywhere.
    for (qint64 chunk : {qint64(vespin::JsonTokenizer::kBlockBytes), qint64(1 + size % 7)}) {
        vespin::fuzz::FuzzByteStream bytes(data, size, chunk,
                                           vespin::fuzz::FuzzByteStream::AfterEnd::Abort);
        vespin::JsonTokenizer stream;
        stream.attachStream(&bytes);
        stream.next();
        if (drain(stream, size) != expected) {
            std::abort();
        }
    }

    // End and stalls are for ever.
    const Seen last = expected.back();
    memory.next();
    const auto& again = memory.symbol();
    if (again.kind != last.kind || again.name != last.name || memory.stalled() != last.stalled) {
        std::abort();
    }
    return 0;
}
