#pragma once

#include <optional>
#include <string_view>

namespace qx {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// How the PC's picture is scaled to the window.
enum class Scaling {
    Sharp,    // whole pixels with nearest, then linear the rest of the way: even and crisp
    Nearest,  // nearest pixel all the way: crisp, rows and columns a pixel uneven
    Smooth,   // linear all the way: even and soft
    Integer,  // the largest whole multiple that fits, letterboxed: exact
};

// The shape of the PC's pixels: as a 4:3 monitor showed them (320x200 and 720x400 both
// fill a 4:3 picture), or square.
enum class Aspect { FourByThree, Square };

// The names the settings file and QX_SCALING / QX_ASPECT use.
std::optional<Scaling> scalingNamed(std::string_view name);
std::string_view scalingName(Scaling scaling);
std::optional<Aspect> aspectNamed(std::string_view name);
std::string_view aspectName(Aspect aspect);

// Where the picture of a source screen (320x200 or 720x400) goes in a drawable area, and
// for sharp scaling the whole factors of its first, nearest step.
struct PicturePlacement {
    PixelRect rect;
    PixelSize prescale{1, 1};
    friend bool operator==(const PicturePlacement&, const PicturePlacement&) = default;
};

// Sharp, nearest and smooth fill the largest centred rectangle of the aspect. Sharp first
// scales the source up by the whole factors that reach or pass that rectangle's size
// (at most maxPrescaled pixels in each direction), so that linear filtering only has a
// little way to go and blends at most one pixel at each edge between source pixels.
// Integer takes the largest whole horizontal factor h that fits with its vertical factor:
// h for square pixels; with 4:3 the nearest whole number to h times the pixel's aspect
// (1.2 for 320x200, 1.35 for 720x400). When not even h = 1 fits, it scales as sharp.
PicturePlacement placePicture(PixelSize drawable, PixelSize source, Scaling scaling, Aspect aspect,
                              int maxPrescaled = 8192);

// The vertical factor of integer scaling for horizontal factor h.
int integerVerticalFactor(int h, PixelSize source, Aspect aspect);

// The window size to open with: 960x720 when the desktop's usable area leaves room for
// it, else the largest 4:3 size that fits in nine tenths of it (never below 320x240).
PixelSize defaultWindowSize(PixelSize usableDesktop);

}  // namespace qx
