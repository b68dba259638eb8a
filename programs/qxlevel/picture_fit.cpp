/*
 * Resizes an RGB picture by averaging areas. The new size is worked out first, then each axis is
 * turned into spans of old pixels with their weights. Every new pixel sums the old pixels where
 * its row span and column span cross, each weighted by the product of the two weights.
 */
#include "programs/qxlevel/picture_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qx {
namespace {

// How much of each old pixel along one axis a new pixel covers, in units of old pixels.
struct Span {
    int first = 0;  // the first old pixel covered
    std::vector<double> weights;
};

std::vector<Span> spans(int oldSize, int newSize) {
    std::vector<Span> result(static_cast<size_t>(newSize));
    const double step = static_cast<double>(oldSize) / newSize;
    for (int i = 0; i < newSize; ++i) {
        const double from = i * step;
        const double to = std::min<double>(oldSize, (i + 1) * step);
        Span& span = result[static_cast<size_t>(i)];
        span.first = static_cast<int>(std::floor(from));
        for (int p = span.first; p < oldSize && p < to; ++p)
            span.weights.push_back(std::min<double>(to, p + 1) - std::max<double>(from, p));
    }
    return result;
}

}  // namespace

// A 320 by 200 picture in a box of 100 becomes 100 by 63, since lround takes 62.5 away from zero.
// The double{1} makes the product floating point, so box * height cannot overflow an int.
FitSize fitSize(int width, int height, int box) {
    if (width >= height)
        return {box, std::max(1, static_cast<int>(std::lround(double{1} * box * height / width)))};
    return {std::max(1, static_cast<int>(std::lround(double{1} * box * width / height))), box};
}

RgbImage fitted(const RgbImage& image, int box) {
    const FitSize size = fitSize(image.width, image.height, box);
    RgbImage result{size.width, size.height,
                    std::vector<uint8_t>(static_cast<size_t>(size.width) * size.height * 3)};
    const std::vector<Span> columns = spans(image.width, size.width);
    const std::vector<Span> rows = spans(image.height, size.height);
    uint8_t* out = result.pixels.data();
    for (const Span& row : rows) {
        for (const Span& column : columns) {
            double sum[3] = {0, 0, 0};
            double total = 0;
            for (size_t y = 0; y < row.weights.size(); ++y) {
                const uint8_t* line =
                    &image.pixels[(static_cast<size_t>(row.first + static_cast<int>(y)) *
                                       static_cast<size_t>(image.width) +
                                   static_cast<size_t>(column.first)) *
                                  3];
                for (size_t x = 0; x < column.weights.size(); ++x) {
                    const double weight = row.weights[y] * column.weights[x];
                    for (int c = 0; c < 3; ++c)
                        sum[c] += weight * line[x * 3 + static_cast<size_t>(c)];
                    total += weight;
                }
            }
            // Dividing by the weights actually summed, not by a computed area, keeps a
            // single-coloured picture at its colour.
            for (int c = 0; c < 3; ++c)
                *out++ = static_cast<uint8_t>(std::lround(sum[c] / total));
        }
    }
    return result;
}

}  // namespace qx
