#include "programs/qxlevel/level_pictures.h"

#include <algorithm>
#include <array>
#include <vector>

namespace qx {
namespace {

constexpr Rgb kOutline{0, 0, 0};
constexpr std::array<Rgb, 2> kPlayerColors = {Rgb{0, 255, 255}, Rgb{255, 255, 255}};

struct Point {
    int x;
    int y;
};

// The arrow pointing right (east) from its pixel (0, 0): a shaft of seven pixels and a head.
constexpr std::array<Point, 11> kArrowEast = {{
    {0, 0},
    {1, 0},
    {2, 0},
    {3, 0},
    {4, 0},
    {5, 0},
    {6, 0},
    {5, -1},
    {5, 1},
    {4, -2},
    {4, 2},
}};

// Digits 1 and 2, three pixels wide and five high, a row a string.
constexpr std::array<std::array<const char*, 5>, 2> kDigits = {{
    {".#.", "##.", ".#.", ".#.", "###"},
    {"##.", "..#", ".#.", "#..", "###"},
}};

void put(RgbImage& image, int x, int y, Rgb color) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
        return;
    }
    uint8_t* pixel = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
    pixel[0] = color.r;
    pixel[1] = color.g;
    pixel[2] = color.b;
}

// The arrow's point turned to the direction: east as drawn, the others by quarter turns
// (screen y grows downwards, so north is up).
Point turned(Point p, uint8_t direction) {
    switch (direction) {
        case 'n':
            return {p.y, -p.x};
        case 's':
            return {-p.y, p.x};
        case 'w':
            return {-p.x, p.y};
        default:
            return p;
    }
}

// Paints the points with a one-pixel outline around them.
void drawOutlined(RgbImage& image, const std::vector<Point>& points, Rgb color) {
    for (const Point& p : points) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                put(image, p.x + dx, p.y + dy, kOutline);
            }
        }
    }
    for (const Point& p : points) {
        put(image, p.x, p.y, color);
    }
}

}  // namespace

void markStartPositions(RgbImage& image, std::span<const LevelRecord> records) {
    for (const LevelRecord& record : records) {
        if (!record.isCompleteStartMarker() || record.player < 1 || record.player > 2) {
            continue;
        }
        const Rgb color = kPlayerColors[record.player - 1];
        std::vector<Point> arrow;
        for (const Point& p : kArrowEast) {
            const Point q = turned(p, record.direction);
            arrow.push_back({record.x + q.x, record.y + q.y});
        }
        // The number stands behind the arrow's tail, centred four pixels back.
        const Point back = turned({-5, 0}, record.direction);
        std::vector<Point> digit;
        const auto& rows = kDigits[record.player - 1];
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 3; ++column) {
                if (rows[row][column] == '#') {
                    digit.push_back({record.x + back.x - 1 + column, record.y + back.y - 2 + row});
                }
            }
        }
        drawOutlined(image, digit, color);
        drawOutlined(image, arrow, color);
    }
}

RgbImage scaled(const RgbImage& image, int scale) {
    if (scale <= 1) {
        return image;
    }
    RgbImage out;
    out.width = image.width * scale;
    out.height = image.height * scale;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * 3);
    const size_t rowBytes = static_cast<size_t>(out.width) * 3;
    for (int y = 0; y < image.height; ++y) {
        uint8_t* const first = &out.pixels[static_cast<size_t>(y) * scale * rowBytes];
        uint8_t* to = first;
        const uint8_t* from = &image.pixels[static_cast<size_t>(y) * image.width * 3];
        for (int x = 0; x < image.width; ++x, from += 3) {
            for (int copy = 0; copy < scale; ++copy, to += 3) {
                std::copy(from, from + 3, to);
            }
        }
        // The other scale - 1 rows repeat the first.
        for (int copy = 1; copy < scale; ++copy) {
            std::copy(first, first + rowBytes, first + copy * rowBytes);
        }
    }
    return out;
}

}  // namespace qx
