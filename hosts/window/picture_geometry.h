#pragma once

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

// Where the picture of a source screen (320x200 or 720x400) goes in a drawable area: a
// centred 4:3 rectangle, as a monitor showed both modes. When a whole multiple of the
// smallest size at which every source pixel gets the same whole number of device pixels
// fits and fills most of the largest 4:3 rectangle, that multiple is used instead, so
// pixels are uniform; otherwise the largest 4:3 rectangle, scaled to the nearest pixel.
PixelRect fitPicture(PixelSize drawable, PixelSize source);

// The window size to open with: 960x720 when the desktop's usable area leaves room for
// it, else the largest 4:3 size that fits in nine tenths of it (never below 320x240).
PixelSize defaultWindowSize(PixelSize usableDesktop);

}  // namespace qx
