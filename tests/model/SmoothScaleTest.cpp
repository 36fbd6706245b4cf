#include <gtest/gtest.h>

#include <QImage>
#include <QSize>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/SmoothScale.h"

namespace vespin {
namespace {

// A picture that differs along both axes and in every channel, so that a shift, a
// flip or a swapped channel shows: red and green ramps, blue stripes with sharp
// edges (where an average over a wrong area shows most); with alpha, premultiplied.
QImage testPicture(QSize size, QImage::Format format) {
    QImage image(size, format);
    const double right = std::max(1, size.width() - 1);
    const double bottom = std::max(1, size.height() - 1);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const double u = x / right;
            const double v = y / bottom;
            const int alpha = format == QImage::Format_RGB32 ? 255 : int(255 - 180 * u * v);
            const auto channel = [alpha](double level) { return int(std::lround(level * alpha)); };
            image.setPixel(x, y,
                           qRgba(channel(u), channel(v), channel((x / 3 + y / 5) % 2), alpha));
        }
    }
    return image;
}

// Each pixel of the result as the exact mean of the source area it covers, channel
// by channel of the stored bytes (premultiplied ones with alpha).
std::vector<double> areaAverage(const QImage& source, QSize size) {
    const double stepX = double(source.width()) / size.width();
    const double stepY = double(source.height()) / size.height();
    const auto cover = [](int index, double from, double to) {
        return std::max(0.0, std::min<double>(index + 1, to) - std::max<double>(index, from));
    };
    std::vector<double> result;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            double sums[4] = {};
            const double top = y * stepY;
            const double left = x * stepX;
            for (int sy = int(top); sy < std::min<double>(source.height(), top + stepY); ++sy) {
                const double wy = cover(sy, top, top + stepY);
                const uint8_t* row = source.constScanLine(sy);
                for (int sx = int(left); sx < std::min<double>(source.width(), left + stepX);
                     ++sx) {
                    const double w = wy * cover(sx, left, left + stepX);
                    for (int c = 0; c < 4; ++c) {
                        sums[c] += w * row[4 * sx + c];
                    }
                }
            }
            for (double sum : sums) {
                result.push_back(sum / (stepX * stepY));
            }
        }
    }
    return result;
}

double largestDifference(const QImage& image, const std::vector<double>& expected) {
    double largest = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* row = image.constScanLine(y);
        for (int x = 0; x < image.width() * 4; ++x) {
            largest =
                std::max(largest, std::abs(row[x] - expected[size_t(y * image.width() * 4 + x)]));
        }
    }
    return largest;
}

struct ScaleCase {
    QSize from;
    QSize to;
    QImage::Format format;
};

// Scales the case's test picture and compares it with the reference's exact values.
void expectCloseTo(const ScaleCase& c, std::vector<double> (*reference)(const QImage&, QSize),
                   double tolerance) {
    SCOPED_TRACE(testing::Message() << c.from.width() << "x" << c.from.height() << " to "
                                    << c.to.width() << "x" << c.to.height());
    const QImage source = testPicture(c.from, c.format);
    const QImage scaled = scaleSmoothly(source, c.to);
    ASSERT_EQ(scaled.size(), c.to);
    EXPECT_EQ(scaled.format(), c.format);
    EXPECT_LE(largestDifference(scaled, reference(source, c.to)), tolerance);
}

TEST(SmoothScaleTest, EachPixelIsTheMeanOfTheAreaItCovers) {
    const ScaleCase cases[] = {
        {{320, 200}, {150, 95}, QImage::Format_RGB32},
        {{64, 48}, {16, 12}, QImage::Format_RGB32},
        {{64, 48}, {8, 6}, QImage::Format_ARGB32_Premultiplied},
        {{101, 77}, {25, 19}, QImage::Format_ARGB32_Premultiplied},
        {{103, 50}, {3, 24}, QImage::Format_RGB32},
        {{999, 601}, {31, 150}, QImage::Format_ARGB32_Premultiplied},
        {{7, 5}, {3, 2}, QImage::Format_RGB32},
        {{404, 300}, {50, 37}, QImage::Format_RGB32},
        {{3, 3}, {1, 1}, QImage::Format_ARGB32_Premultiplied},
        {{1024, 768}, {150, 95}, QImage::Format_ARGB32_Premultiplied},
        {{200, 100}, {150, 40}, QImage::Format_RGB32},
        {{128, 128}, {51, 51}, QImage::Format_ARGB32_Premultiplied},
        {{150, 95}, {150, 95}, QImage::Format_RGB32},
        {{2000, 1500}, {7, 5}, QImage::Format_ARGB32_Premultiplied},
    };
    for (const ScaleCase& c : cases) {
        // Within rounding: the weights are exact to 2^-16 of a pixel.
        expectCloseTo(c, areaAverage, 0.75);
    }
}

// The weight of each source cell in each result cell along one direction: the
// share of it covered when shrinking, a linear interpolation between the cells
// around the result cell's centre when enlarging (the edge cell alone past the
// first or last centre).
std::vector<std::vector<double>> weightsAlong(int from, int to) {
    std::vector<std::vector<double>> weights(size_t(to), std::vector<double>(size_t(from), 0.0));
    const double step = double(from) / to;
    for (int x = 0; x < to; ++x) {
        std::vector<double>& weight = weights[size_t(x)];
        if (to <= from) {
            for (int i = 0; i < from; ++i) {
                weight[size_t(i)] = std::max(0.0, std::min((x + 1) * step, i + 1.0) -
                                                      std::max(x * step, double(i))) /
                                    step;
            }
            continue;
        }
        const double centre = std::clamp((x + 0.5) * step - 0.5, 0.0, from - 1.0);
        const int cell = int(std::floor(centre));
        const double past = centre - cell;
        weight[size_t(cell)] += 1 - past;
        if (past > 0) {
            weight[size_t(cell + 1)] += past;
        }
    }
    return weights;
}

std::vector<double> scaledReference(const QImage& source, QSize size) {
    const auto columns = weightsAlong(source.width(), size.width());
    const auto rows = weightsAlong(source.height(), size.height());
    std::vector<double> result;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            double sums[4] = {};
            for (int sy = 0; sy < source.height(); ++sy) {
                const double wy = rows[size_t(y)][size_t(sy)];
                const uint8_t* row = source.constScanLine(sy);
                for (int sx = 0; wy > 0 && sx < source.width(); ++sx) {
                    const double w = wy * columns[size_t(x)][size_t(sx)];
                    for (int c = 0; c < 4; ++c) {
                        sums[c] += w * row[4 * sx + c];
                    }
                }
            }
            result.insert(result.end(), sums, sums + 4);
        }
    }
    return result;
}

TEST(SmoothScaleTest, EnlargedPixelsAreInterpolatedBetweenTheSourcePixelsAroundThem) {
    const ScaleCase cases[] = {
        {{48, 48}, {150, 150}, QImage::Format_ARGB32_Premultiplied},
        {{64, 48}, {65, 49}, QImage::Format_RGB32},
        {{17, 11}, {200, 97}, QImage::Format_RGB32},
        {{2, 2}, {9, 7}, QImage::Format_ARGB32_Premultiplied},
        {{1, 1}, {5, 3}, QImage::Format_RGB32},
        {{1, 6}, {4, 13}, QImage::Format_ARGB32_Premultiplied},
        {{30, 20}, {61, 7}, QImage::Format_RGB32},                 // wider, and lower
        {{40, 9}, {13, 29}, QImage::Format_ARGB32_Premultiplied},  // narrower, and taller
        {{5, 300}, {640, 1}, QImage::Format_RGB32},
    };
    for (const ScaleCase& c : cases) {
        expectCloseTo(c, scaledReference, 0.55);
    }
    // A solid colour stays exactly that colour, including where the weights round.
    QImage solid(7, 3, QImage::Format_ARGB32_Premultiplied);
    solid.fill(qRgba(200, 17, 99, 201));
    const QImage enlarged = scaleSmoothly(solid, {333, 101});
    for (int y = 0; y < enlarged.height(); ++y) {
        for (int x = 0; x < enlarged.width(); ++x) {
            ASSERT_EQ(enlarged.pixel(x, y), solid.pixel(0, 0)) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace vespin
