#include "model/SmoothScale.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vespin {

namespace {

constexpr int kChannels = 4;  // bytes of a 32-bit pixel
// Each pass's weights add up to 2^16. After the rows' pass a channel's sum is
// rounded to 1/256 of a level, so that the columns' pass still fits 32 bits with
// its rounding: 255 * 2^8 * 2^16 + 2^23 < 2^32.
constexpr int kWeightBits = 16;
constexpr uint32_t kWeightSum = 1u << kWeightBits;
constexpr int kRowSumBits = 8;

bool isAveraged(const QImage& picture, QSize size) {
    const QImage::Format format = picture.format();
    return (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied) &&
           size.width() <= picture.width() && size.height() <= picture.height();
}

// The source cells that each result cell covers along one direction, with their
// weights: cell i of the source spans [i * to, (i + 1) * to) and result cell x
// spans [x * from, (x + 1) * from), in units of 1 / (from * to) of the whole.
struct Footprints {
    std::vector<int> first;   // first source cell of each result cell
    std::vector<int> count;   // how many source cells it covers
    std::vector<int> offset;  // where its weights start in weights
    std::vector<uint32_t> weights;

    Footprints(int from, int to) : first(size_t(to)), count(size_t(to)), offset(size_t(to)) {
        // The covered length up to a point of the span, as a share of kWeightSum:
        // each weight is the difference of two, so that they add up to kWeightSum
        // exactly and their rounding errors do not pile up.
        const auto share = [from](int64_t length) {
            return uint32_t((length * kWeightSum + from / 2) / from);
        };
        for (int x = 0; x < to; ++x) {
            const int64_t begin = int64_t(x) * from;
            const int64_t end = begin + from;
            const int lowest = int(begin / to);
            const int highest = int((end - 1) / to);
            first[size_t(x)] = lowest;
            count[size_t(x)] = highest - lowest + 1;
            offset[size_t(x)] = int(weights.size());
            uint32_t before = 0;
            for (int i = lowest; i <= highest; ++i) {
                const uint32_t upTo = share(std::min<int64_t>(int64_t(i + 1) * to, end) - begin);
                weights.push_back(upTo - before);
                before = upTo;
            }
        }
    }
};

// The pixel loops, built also for processors with wider vectors and 32-bit vector
// products (SSE2 alone has neither), picked when the program starts.
#if defined(__x86_64__) && defined(__GNUC__)
#define VESPIN_PIXEL_LOOP __attribute__((target_clones("avx2", "sse4.1", "default")))
#else
#define VESPIN_PIXEL_LOOP
#endif

// Sets sums to weight times each channel of a source row (values channels), or
// adds that to them, or adds it and rounds the sums to 1/256 of a level (the last
// row of a result row).
enum class RowSums { Set, Add, AddLast };
VESPIN_PIXEL_LOOP void addRow(const uint8_t* row, uint32_t weight, size_t values, uint32_t* sums,
                              RowSums mode) {
    constexpr int kShift = kWeightBits - kRowSumBits;
    switch (mode) {
        case RowSums::Set:
            for (size_t v = 0; v < values; ++v) {
                sums[v] = weight * row[v];
            }
            break;
        case RowSums::Add:
            for (size_t v = 0; v < values; ++v) {
                sums[v] += weight * row[v];
            }
            break;
        case RowSums::AddLast:
            for (size_t v = 0; v < values; ++v) {
                sums[v] = (sums[v] + weight * row[v] + (1u << (kShift - 1))) >> kShift;
            }
            break;
    }
}

// The four channels of a pixel's sums, added and scaled together.
using PixelSums = uint32_t __attribute__((vector_size(16)));
using LaneBytes = uint8_t __attribute__((vector_size(16)));
static_assert(kWeightBits + kRowSumBits == 24, "channels end in the top byte of their sums");
using PixelBytes = uint8_t __attribute__((vector_size(4)));
inline PixelBytes topBytes(LaneBytes lanes) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return __builtin_shufflevector(lanes, lanes, 3, 7, 11, 15);
#else
    return __builtin_shufflevector(lanes, lanes, 0, 4, 8, 12);
#endif
}

// Averages sums (a row of columns already averaged) along the row into out.
VESPIN_PIXEL_LOOP void averageColumns(const uint32_t* sums, const Footprints& columns, int width,
                                      uint8_t* out) {
    // Read through locals: the bytes written could alias the vectors' fields.
    const int* first = columns.first.data();
    const int* count = columns.count.data();
    const int* offset = columns.offset.data();
    const uint32_t* weights = columns.weights.data();
    for (int x = 0; x < width; ++x) {
        const uint32_t* pixel = sums + size_t(kChannels) * size_t(first[x]);
        const uint32_t* weight = weights + offset[x];
        PixelSums sum = {};
        for (int i = 0; i < count[x]; ++i) {
            PixelSums channels;
            std::memcpy(&channels, pixel + kChannels * i, sizeof channels);
            sum += weight[i] * channels;
        }
        // Rounded, each channel is the top byte of its 32 bits: one byte shuffle.
        sum += 1u << (kWeightBits + kRowSumBits - 1);
        LaneBytes lanes;
        std::memcpy(&lanes, &sum, sizeof lanes);
        const PixelBytes channels = topBytes(lanes);
        std::memcpy(out + size_t(kChannels) * size_t(x), &channels, sizeof channels);
    }
}

// Each result row: its source rows added with their weights over the whole width
// (contiguous, vectorised), then that one row averaged along its length.
QImage areaAverage(const QImage& picture, QSize size) {
    QImage result(size, picture.format());
    if (result.isNull()) {
        return result;
    }
    const Footprints columns(picture.width(), size.width());
    const Footprints rows(picture.height(), size.height());
    const size_t values = size_t(picture.width()) * kChannels;
    std::vector<uint32_t> sums(values);
    for (int y = 0; y < size.height(); ++y) {
        const uint32_t* weight = rows.weights.data() + rows.offset[size_t(y)];
        const int count = rows.count[size_t(y)];
        if (count == 1) {  // the rounding of the sums needs a first row set
            std::fill(sums.begin(), sums.end(), 0u);
        }
        for (int i = 0; i < count; ++i) {
            const RowSums mode = i == count - 1 ? RowSums::AddLast
                                 : i == 0       ? RowSums::Set
                                                : RowSums::Add;
            addRow(picture.constScanLine(rows.first[size_t(y)] + i), weight[i], values, sums.data(),
                   mode);
        }
        averageColumns(sums.data(), columns, size.width(), result.scanLine(y));
    }
    return result;
}

}  // namespace

QImage scaleSmoothly(const QImage& picture, QSize size) {
    if (size.isEmpty() || picture.isNull()) {
        return QImage();
    }
    if (isAveraged(picture, size)) {
        return areaAverage(picture, size);
    }
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace vespin
