// The JSON reader on arbitrary bytes: memory mode and stream mode must give the
// same symbols, end or stall within a bounded number of calls, and never ask the
// stream again after it said the data were over.

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/CCompilJSON.h"

namespace {

class BytesStream : public vespin::ByteStream {
public:
    BytesStream(const uint8_t* data, size_t size, qint64 chunkBytes)
        : data_(data), size_(size), chunkBytes_(chunkBytes) {}

    qint64 read(char* buffer, qint64 maxBytes) override {
        if (ended_) {
            std::abort();  // read past the end of the input
        }
        const qint64 n = std::min({maxBytes, chunkBytes_, qint64(size_ - offset_)});
        if (n > 0) {
            std::memcpy(buffer, data_ + offset_, size_t(n));
        }
        offset_ += size_t(n);
        ended_ = n == 0;
        return n;
    }

private:
    const uint8_t* data_;
    size_t size_;
    qint64 chunkBytes_;
    size_t offset_ = 0;
    bool ended_ = false;
};

struct Seen {
    vespin::SymbolKind kind;
    QString name;
    QString value;
    bool stalled;
    bool operator==(const Seen&) const = default;
};

// Symbols up to End or a stall; each non-final call must have consumed input, so
// size + 2 calls always suffice.
std::vector<Seen> drain(vespin::CCompilJSON& reader, size_t size) {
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
    vespin::CCompilJSON memory;
    memory.openBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const std::vector<Seen> expected = drain(memory, size);

    // Whole 1000-byte blocks, and short reads that put a block end everywhere.
    for (qint64 chunk : {qint64(vespin::CCompilJSON::kBlockBytes), qint64(1 + size % 7)}) {
        BytesStream bytes(data, size, chunk);
        vespin::CCompilJSON stream;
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
