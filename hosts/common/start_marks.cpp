#include "hosts/common/start_marks.h"

#include <array>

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

// The arrow's point turned to the direction: east as drawn, the others by quarter turns
// (screen y grows downwards, so north is up).
Point turned(Point p, char direction) {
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

// The points with a one-pixel outline around them: the outline first, then the points.
void addOutlined(std::vector<MarkSquare>& squares, const std::vector<Point>& points, Rgb color) {
    for (const Point& p : points)
        squares.push_back({p.x - 1, p.y - 1, 3, kOutline});
    for (const Point& p : points)
        squares.push_back({p.x, p.y, 1, color});
}

}  // namespace

Rgb playerColor(int player) {
    return kPlayerColors[player == 2 ? 1 : 0];
}

std::vector<MarkSquare> startMarkSquares(const StartPositionMark& mark, int player) {
    std::vector<MarkSquare> squares;
    if (player < 1 || player > 2)
        return squares;
    const Rgb color = playerColor(player);
    std::vector<Point> arrow;
    for (const Point& p : kArrowEast) {
        const Point q = turned(p, mark.direction);
        arrow.push_back({mark.x + q.x, mark.y + q.y});
    }
    // The number stands behind the arrow's tail, centred four pixels back.
    const Point back = turned({-5, 0}, mark.direction);
    std::vector<Point> digit;
    const auto& rows = kDigits[player - 1];
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (rows[row][column] == '#')
                digit.push_back({mark.x + back.x - 1 + column, mark.y + back.y - 2 + row});
        }
    }
    addOutlined(squares, digit, color);
    addOutlined(squares, arrow, color);
    return squares;
}

void paintMarkSquares(RgbImage& image, const std::vector<MarkSquare>& squares) {
    for (const MarkSquare& square : squares) {
        for (int y = square.y; y < square.y + square.size; ++y) {
            for (int x = square.x; x < square.x + square.size; ++x) {
                if (x < 0 || y < 0 || x >= image.width || y >= image.height)
                    continue;
                uint8_t* pixel = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
                pixel[0] = square.color.r;
                pixel[1] = square.color.g;
                pixel[2] = square.color.b;
            }
        }
    }
}

}  // namespace qx
