#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "hosts/common/play_field.h"
#include "hosts/common/screen_render.h"
#include "pc/program_status.h"

namespace qx {

// What a host draws over the PC's picture to help a level author, never into the PC's
// screen: the cursor's cell (or, placing a start position, its pixel), every start
// position's arrow and number, and when asked a faint line around every cell.
enum class GuideMode { Off, On, WithGrid };

// The names of the settings file and QX_GUIDES: "no", "yes", "grid".
std::optional<GuideMode> guideModeNamed(std::string_view name);
std::string_view guideModeName(GuideMode mode);

// A rectangle of the guides in the pixels of the picture they lie over, from its top-left
// corner; alpha 255 covers, less blends.
struct GuideRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Rgb color;
    uint8_t alpha = 255;
    friend bool operator==(const GuideRect&, const GuideRect&) = default;
};

// The colour of the cursor's outline in Edit mode.
inline constexpr Rgb kGuideCursorColor{255, 255, 0};
// The colour around the guides' lines, so that they show on any picture.
inline constexpr Rgb kGuideShadowColor{0, 0, 0};

// The guides of an editing program's status over its 320x200 screen shown as a picture of
// width x height pixels (any scale, any aspect), to be painted in order; none when the
// status is not one of editing or the mode is Off. A screen pixel (x, y) covers picture
// columns x * width / 320 up to (x + 1) * width / 320, and likewise rows. With the mouse
// pointer's pixel, its outline (pointerGuideRects) comes last.
std::vector<GuideRect> guideRects(const ProgramStatus& status, int width, int height,
                                  GuideMode mode, std::optional<PcPixel> pointer = std::nullopt);

// The colour and the opacity of the faint outline of the cell under the mouse pointer.
inline constexpr Rgb kPointerGuideColor{255, 255, 255};
inline constexpr uint8_t kPointerGuideAlpha = 112;

// The faint outline of the play-field cell under the mouse pointer, at screen pixel
// (pointerX, pointerY) (placing a start position, of that pixel), for the same picture as
// guideRects, to be painted after them; none off the play field or with the guides off.
std::vector<GuideRect> pointerGuideRects(const ProgramStatus& status, int pointerX, int pointerY,
                                         int width, int height, GuideMode mode);

// Paints the rectangles onto an RGB picture (the scaled screen), clipped to it.
void paintGuides(RgbImage& image, const std::vector<GuideRect>& rects);

}  // namespace qx
