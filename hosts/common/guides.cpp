/*
 * Turns the editor's state into a list of coloured rectangles that mark the cursor, the start
 * positions, the grid and the pointer, and paints such a list into an RGB image. Positions arrive
 * in screen pixels and pass through Scale, so the same code serves a picture of any size. The
 * order of the list is the order of painting: paintGuides blends each rectangle over what the
 * earlier ones left, so grid, cursor, start marks and pointer outline are added from back to
 * front. Rectangles may reach outside the picture, and paintGuides clips them.
 */
#include "hosts/common/guides.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "hosts/common/play_field.h"
#include "hosts/common/start_marks.h"
#include "pc/adapter.h"

namespace qx {
namespace {

constexpr Rgb kGridColor{255, 255, 255};
// Out of 255, so the grid only tints: over black, white at 48 gives 48.
constexpr uint8_t kGridAlpha = 48;

// Screen pixels to picture pixels, one direction at a time.
class Scale {
  public:
    Scale(int width, int height) : width_(width), height_(height) {}
    // Multiplies in 64 bits before dividing, so fractions survive until the end. At 800 picture
    // pixels for 320, screen columns 1, 2 and 3 start at 2, 5 and 7: columns differ in width but
    // leave no gap.
    int x(int screenX) const { return static_cast<int>(int64_t{screenX} * width_ / kScreenWidth); }
    int y(int screenY) const {
        return static_cast<int>(int64_t{screenY} * height_ / kScreenHeight);
    }
    // The width of lines: about half a screen pixel, at least one picture pixel.
    int line() const {
        // The smaller whole scale decides: 1 and 2 give a line of 1, 3 and 4 give 2, 5 gives 3. A
        // picture smaller than the screen gives 0 here, which the max raises to 1.
        const int least = std::min(width_ / kScreenWidth, height_ / kScreenHeight);
        return std::max(1, (least + 1) / 2);
    }

  private:
    int width_;
    int height_;
};

// A frame of thickness t just outside the rectangle [left, right) x [top, bottom).
void addFrame(std::vector<GuideRect>& rects, int left, int top, int right, int bottom, int t,
              Rgb color) {
    // Top and bottom strips take the corners and the sides fit between them, so no pixel is
    // covered twice; a translucent frame would show darker or brighter corners otherwise.
    rects.push_back({left - t, top - t, right - left + 2 * t, t, color});
    rects.push_back({left - t, bottom, right - left + 2 * t, t, color});
    rects.push_back({left - t, top, t, bottom - top, color});
    rects.push_back({right, top, t, bottom - top, color});
}

// A bright frame around the rectangle with a dark one around it.
void addOutlinedFrame(std::vector<GuideRect>& rects, int left, int top, int right, int bottom,
                      int t, Rgb color) {
    // Grown by t on each side, the dark frame starts where the bright one ends; together they take
    // 2 * t outside the rectangle.
    addFrame(rects, left - t, top - t, right + t, bottom + t, t, kGuideShadowColor);
    addFrame(rects, left, top, right, bottom, t, color);
}

void addGrid(std::vector<GuideRect>& rects, const Scale& scale) {
    const int top = scale.y(kFieldTop);
    const int bottom = scale.y(kFieldTop + kFieldRows * kFieldCell);
    const int left = scale.x(kFieldLeft);
    const int right = scale.x(kFieldLeft + kFieldColumns * kFieldCell);
    // One line more than there are columns, so that the right edge of the last cell is drawn too.
    for (int i = 0; i <= kFieldColumns; ++i) {
        rects.push_back(
            {scale.x(kFieldLeft + i * kFieldCell), top, 1, bottom - top, kGridColor, kGridAlpha});
    }
    for (int j = 0; j <= kFieldRows; ++j) {
        rects.push_back(
            {left, scale.y(kFieldTop + j * kFieldCell), right - left, 1, kGridColor, kGridAlpha});
    }
}

void addStartMarks(std::vector<GuideRect>& rects, const ProgramStatus& status, const Scale& scale) {
    for (int player = 1; player <= 2; ++player) {
        const StartPositionMark& mark = status.startPositions[player - 1];
        if (!mark.isSet)
            continue;
        for (const MarkSquare& square : startMarkSquares(mark, player)) {
            // Sizes are differences of scaled edges, not scaled sizes, so squares that touch on
            // the screen also touch in the picture.
            const int left = scale.x(square.x);
            const int top = scale.y(square.y);
            rects.push_back({left, top, scale.x(square.x + square.size) - left,
                             scale.y(square.y + square.size) - top, square.color});
        }
    }
}

// Edit mode: the cursor's cell outlined. Start-position mode: its pixel ringed, with four
// short arms pointing at it, in the colour of the player being placed.
void addCursor(std::vector<GuideRect>& rects, const ProgramStatus& status, const Scale& scale) {
    const int t = scale.line();
    if (!status.inStartPositionMode) {
        addOutlinedFrame(rects, scale.x(status.cursorX), scale.y(status.cursorY),
                         scale.x(status.cursorX + kFieldCell), scale.y(status.cursorY + kFieldCell),
                         t, kGuideCursorColor);
        return;
    }
    const Rgb color = playerColor(status.placingPlayer);
    const int left = scale.x(status.cursorX);
    const int top = scale.y(status.cursorY);
    const int right = scale.x(status.cursorX + 1);
    const int bottom = scale.y(status.cursorY + 1);
    addOutlinedFrame(rects, left, top, right, bottom, t, color);
    // The arms: from two screen pixels away from the pixel to five, centred on it.
    const int midX = (left + right) / 2;
    const int midY = (top + bottom) / 2;
    struct Arm {
        int x0, y0, x1, y1;
    };
    // Ends are exclusive: the arms cover offsets -5 to -3 and 3 to 5, leaving two free screen
    // pixels on either side of the cursor's.
    const Arm arms[] = {
        {midX, scale.y(status.cursorY - 5), midX, scale.y(status.cursorY - 2)},
        {midX, scale.y(status.cursorY + 3), midX, scale.y(status.cursorY + 6)},
        {scale.x(status.cursorX - 5), midY, scale.x(status.cursorX - 2), midY},
        {scale.x(status.cursorX + 3), midY, scale.x(status.cursorX + 6), midY},
    };
    for (const Arm& arm : arms) {
        // In a small picture an arm can shrink to a point. It then counts as horizontal with width
        // 0, and only its dark border has any area.
        const bool vertical = arm.x0 == arm.x1 && arm.y0 != arm.y1;
        const int x = vertical ? arm.x0 - t / 2 : arm.x0;
        const int y = vertical ? arm.y0 : arm.y0 - t / 2;
        const int w = vertical ? t : arm.x1 - arm.x0;
        const int h = vertical ? arm.y1 - arm.y0 : t;
        // The dark border must come first, since the bright arm is painted over its middle.
        rects.push_back({x - t, y - t, w + 2 * t, h + 2 * t, kGuideShadowColor});
        rects.push_back({x, y, w, h, color});
    }
}

// Adding 127 rounds to the nearest value. Alpha 0 keeps under and 255 gives over exactly; 255 over
// 100 at alpha 48 gives 33067 / 255 = 129.
uint8_t blend(uint8_t under, uint8_t over, uint8_t alpha) {
    return static_cast<uint8_t>((under * (255 - alpha) + over * alpha + 127) / 255);
}

}  // namespace

// Folds only ASCII letters, so the locale plays no part. The match is on the whole name, without
// trimming; an empty or unknown one gives nullopt.
std::optional<GuideMode> guideModeNamed(std::string_view name) {
    std::string lowered(name);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (lowered == "yes" || lowered == "on" || lowered == "true" || lowered == "1")
        return GuideMode::On;
    if (lowered == "no" || lowered == "off" || lowered == "false" || lowered == "0")
        return GuideMode::Off;
    if (lowered == "grid")
        return GuideMode::WithGrid;
    return std::nullopt;
}

// Each name given here is one that guideModeNamed turns back into the same mode.
std::string_view guideModeName(GuideMode mode) {
    switch (mode) {
        case GuideMode::Off:
            return "no";
        case GuideMode::On:
            return "yes";
        case GuideMode::WithGrid:
            return "grid";
    }
    return "yes";
}

std::vector<GuideRect> guideRects(const ProgramStatus& status, int width, int height,
                                  GuideMode mode, std::optional<PcPixel> pointer) {
    std::vector<GuideRect> rects;
    if (mode == GuideMode::Off || !status.isEditing || width <= 0 || height <= 0)
        return rects;
    const Scale scale(width, height);
    if (mode == GuideMode::WithGrid)
        addGrid(rects, scale);
    // A start mark on the cursor's cell stays readable: it is drawn over the outline.
    addCursor(rects, status, scale);
    addStartMarks(rects, status, scale);
    if (pointer) {
        // Empty when the pointer is off the play field, so nothing is appended then.
        const std::vector<GuideRect> outline =
            pointerGuideRects(status, pointer->x, pointer->y, width, height, mode);
        rects.insert(rects.end(), outline.begin(), outline.end());
    }
    return rects;
}

std::vector<GuideRect> pointerGuideRects(const ProgramStatus& status, int pointerX, int pointerY,
                                         int width, int height, GuideMode mode) {
    std::vector<GuideRect> rects;
    const PcPixel pointer{pointerX, pointerY};
    if (mode == GuideMode::Off || !status.isEditing || width <= 0 || height <= 0 ||
        !onPlayField(pointer))
        return rects;
    const Scale scale(width, height);
    // Placing a start position the pointer's pixel, else its cell.
    const PcPixel corner = status.inStartPositionMode ? pointer : cellOf(pointer);
    const int size = status.inStartPositionMode ? 1 : kFieldCell;
    addFrame(rects, scale.x(corner.x), scale.y(corner.y), scale.x(corner.x + size),
             scale.y(corner.y + size), scale.line(), kPointerGuideColor);
    // addFrame takes no alpha, so it is set afterwards on all four strips.
    for (GuideRect& rect : rects) {
        rect.alpha = kPointerGuideAlpha;
    }
    return rects;
}

// Expects image.pixels to hold width * height * 3 bytes, rows from the top without padding.
void paintGuides(RgbImage& image, const std::vector<GuideRect>& rects) {
    for (const GuideRect& rect : rects) {
        // Clipping leaves x0 >= x1 or y0 >= y1 for a rectangle wholly outside, and the loops then
        // do nothing.
        const int x0 = std::max(rect.x, 0);
        const int y0 = std::max(rect.y, 0);
        const int x1 = std::min(rect.x + rect.width, image.width);
        const int y1 = std::min(rect.y + rect.height, image.height);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                // The cast makes the whole product size_t, so a large image does not overflow int.
                // With width 320, pixel (5, 2) starts at (640 + 5) * 3 = 1935.
                uint8_t* pixel = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
                pixel[0] = blend(pixel[0], rect.color.r, rect.alpha);
                pixel[1] = blend(pixel[1], rect.color.g, rect.alpha);
                pixel[2] = blend(pixel[2], rect.color.b, rect.alpha);
            }
        }
    }
}

}  // namespace qx
