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

bool isScaledHere(const QImage& picture) {
    const QImage::Format format = picture.format();
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

// The source cells that make each result cell along one direction, with their
// weights. Shrinking (to <= from), the cells it covers: cell i of the source spans
// [i * to, (i + 1) * to) and result cell x spans [x * from, (x + 1) * from), in
// units of 1 / (from * to) of the whole. Enlarging, the two cells on either side
// of its centre, weighted by their nearness to it (linear interpolation; before the
// first centre and past the last, the edge cell alone). Every result cell has the
// same number of weights (taps), zeros where it covers less, so that the loops
// over them have a fixed length.
struct Footprints {
    int taps = 1;
    std::vector<int> first;  // first source cell of each result cell's weights
    std::vector<int> count;  // how many of its weights reach a covered cell
    std::vector<uint32_t> weights;

    Footprints(int from, int to) : first(size_t(to)), count(size_t(to)) {
        if (to > from) {
            interpolate(from, to);
        } else {
            average(from, to);
        }
    }

    void interpolate(int from, int to) {
        taps = std::min(2, from);
        weights.assign(size_t(to) * size_t(taps), 0);
        std::fill(count.begin(), count.end(), taps);
        if (taps == 1) {
            std::fill(weights.begin(), weights.end(), kWeightSum);
            return;
        }
        // The centre of result cell x lies at (2x + 1) * from / (2 * to) - 1/2 in
        // source cells (0 is the centre of the first): counted in 1 / (2 * to).
        const int64_t unit = 2 * int64_t(to);
        for (int x = 0; x < to; ++x) {
            const int64_t centre = std::max<int64_t>(0, (2 * int64_t(x) + 1) * from - to);
            int cell = int(centre / unit);
            int64_t past = centre - cell * unit;
            if (cell >= from - 1) {  // on or past the last centre
                cell = from - 2;
                past = unit;
            }
            const auto next = uint32_t((past * kWeightSum + unit / 2) / unit);
            first[size_t(x)] = cell;
            weights[size_t(x) * 2] = kWeightSum - next;
            weights[size_t(x) * 2 + 1] = next;
        }
    }

    void average(int from, int to) {
        const auto lowest = [from, to](int x) { return int(int64_t(x) * from / to); };
        const auto highest = [from, to](int x) { return int((int64_t(x + 1) * from - 1) / to); };
        for (int x = 0; x < to; ++x) {
            taps = std::max(taps, highest(x) - lowest(x) + 1);
        }
        weights.assign(size_t(to) * size_t(taps), 0);
        // The covered length up to a point of the span, as a share of kWeightSum:
        // each weight is the difference of two, so that they add up to kWeightSum
        // exactly and their rounding errors do not pile up.
        const auto share = [from](int64_t length) {
            return uint32_t((length * kWeightSum + from / 2) / from);
        };
        for (int x = 0; x < to; ++x) {
            const int64_t begin = int64_t(x) * from;
            const int64_t end = begin + from;
            // Near the end the weights start earlier, to stay within the source.
            const int start = std::min(lowest(x), from - taps);
            first[size_t(x)] = start;
            count[size_t(x)] = highest(x) - start + 1;
            uint32_t* weight = weights.data() + size_t(x) * size_t(taps);
            uint32_t before = 0;
            for (int i = lowest(x); i <= highest(x); ++i) {
                const uint32_t upTo = share(std::min<int64_t>(int64_t(i + 1) * to, end) - begin);
                weight[i - start] = upTo - before;
                before = upTo;
            }
        }
    }
};

// The pixel loops, built also for processors with wider vectors and 32-bit vector
// products (SSE2 alone has neither), picked when the program starts. Not under
// ThreadSanitizer: the pick runs before its runtime is ready, and the program
// crashes before main.
#if defined(__SANITIZE_THREAD__)
#define VESPIN_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VESPIN_THREAD_SANITIZER 1
#endif
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(VESPIN_THREAD_SANITIZER)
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

// Averages sums (a row of columns already averaged) along the row into out; taps
// is columns.taps, a constant for the usual small counts. Built inside each build
// of averageColumns below.
template <int kTaps>
inline __attribute__((always_inline)) void averageColumnsWith(const uint32_t* sums,
                                                              const Footprints& columns, int width,
                                                              int taps, uint8_t* out) {
    if (kTaps != 0) {
        taps = kTaps;
    }
    // Read through locals: the bytes written could alias the vectors' fields.
    const int* first = columns.first.data();
    const uint32_t* weights = columns.weights.data();
    for (int x = 0; x < width; ++x) {
        const uint32_t* pixel = sums + size_t(kChannels) * size_t(first[x]);
        const uint32_t* weight = weights + size_t(x) * size_t(taps);
        PixelSums sum = {};
        for (int i = 0; i < taps; ++i) {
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

VESPIN_PIXEL_LOOP void averageColumns(const uint32_t* sums, const Footprints& columns, int width,
                                      uint8_t* out) {
    switch (columns.taps) {
        case 1:
            return averageColumnsWith<1>(sums, columns, width, 1, out);
        case 2:
            return averageColumnsWith<2>(sums, columns, width, 2, out);
        case 3:
            return averageColumnsWith<3>(sums, columns, width, 3, out);
        case 4:
            return averageColumnsWith<4>(sums, columns, width, 4, out);
        default:
            return averageColumnsWith<0>(sums, columns, width, columns.taps, out);
    }
}

// Weighs a source row along its length into sums (values channels of the result
// row), rounded to 1/256 of a level.
template <int kTaps>
inline __attribute__((always_inline)) void weighRowWith(const uint8_t* row,
                                                        const Footprints& columns, int width,
                                                        int taps, uint32_t* sums) {
    if (kTaps != 0) {
        taps = kTaps;
    }
    const int* first = columns.first.data();
    const uint32_t* weights = columns.weights.data();
    for (int x = 0; x < width; ++x) {
        const uint8_t* pixel = row + size_t(kChannels) * size_t(first[x]);
        const uint32_t* weight = weights + size_t(x) * size_t(taps);
        PixelSums sum = {};
        for (int i = 0; i < taps; ++i) {
            const PixelSums channels = {pixel[kChannels * i], pixel[kChannels * i + 1],
                                        pixel[kChannels * i + 2], pixel[kChannels * i + 3]};
            sum += weight[i] * channels;
        }
        constexpr int kShift = kWeightBits - kRowSumBits;
        sum = (sum + (1u << (kShift - 1))) >> kShift;
        std::memcpy(sums + size_t(kChannels) * size_t(x), &sum, sizeof sum);
    }
}

VESPIN_PIXEL_LOOP void weighRow(const uint8_t* row, const Footprints& columns, int width,
                                uint32_t* sums) {
    switch (columns.taps) {
        case 1:
            return weighRowWith<1>(row, columns, width, 1, sums);
        case 2:
            return weighRowWith<2>(row, columns, width, 2, sums);
        case 3:
            return weighRowWith<3>(row, columns, width, 3, sums);
        case 4:
            return weighRowWith<4>(row, columns, width, 4, sums);
        default:
            return weighRowWith<0>(row, columns, width, columns.taps, sums);
    }
}

// One result row between two weighed source rows.
VESPIN_PIXEL_LOOP void blendRows(const uint32_t* above, const uint32_t* below, uint32_t aboveWeight,
                                 uint32_t belowWeight, size_t values, uint8_t* out) {
    constexpr int kShift = kWeightBits + kRowSumBits;
    for (size_t v = 0; v < values; ++v) {
        out[v] = uint8_t((aboveWeight * above[v] + belowWeight * below[v] + (1u << (kShift - 1))) >>
                         kShift);
    }
}

// Rows interpolated (rows.taps is 2): each source row is weighed along its length
// once, when first needed, and each result row blends two of them (contiguous,
// vectorised), rather than weighing every result row along its length.
void interpolateRows(const QImage& picture, const Footprints& columns, const Footprints& rows,
                     QImage& result) {
    const size_t values = size_t(result.width()) * kChannels;
    std::vector<uint32_t> above(values);
    std::vector<uint32_t> below(values);
    int aboveRow = -1;
    int belowRow = -1;
    for (int y = 0; y < result.height(); ++y) {
        const int first = rows.first[size_t(y)];
        if (first != aboveRow) {
            if (first == belowRow) {
                above.swap(below);
            } else {
                weighRow(picture.constScanLine(first), columns, result.width(), above.data());
            }
            aboveRow = first;
            weighRow(picture.constScanLine(first + 1), columns, result.width(), below.data());
            belowRow = first + 1;
        }
        const uint32_t* weight = rows.weights.data() + size_t(y) * 2;
        blendRows(above.data(), below.data(), weight[0], weight[1], values, result.scanLine(y));
    }
}

// Each result row: its source rows added with their weights over the whole width
// (contiguous, vectorised), then that one row weighed along its length.
QImage scaleSeparably(const QImage& picture, QSize size) {
    QImage result(size, picture.format());
    if (result.isNull()) {
        return result;
    }
    const Footprints columns(picture.width(), size.width());
    const Footprints rows(picture.height(), size.height());
    if (size.height() > picture.height() && rows.taps == 2) {
        interpolateRows(picture, columns, rows, result);
        return result;
    }
    const size_t values = size_t(picture.width()) * kChannels;
    std::vector<uint32_t> sums(values);
    for (int y = 0; y < size.height(); ++y) {
        const uint32_t* weight = rows.weights.data() + size_t(y) * size_t(rows.taps);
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
    if (isScaledHere(picture)) {
        return scaleSeparably(picture, size);
    }
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace vespin
