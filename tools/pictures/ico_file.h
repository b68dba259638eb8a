#pragma once

#include <cstdint>
#include <vector>

namespace qx::pictures {

// One picture of an icon: a square of size pixels, as the bytes of a PNG file.
struct IconImage {
    int size = 0;
    std::vector<uint8_t> png;
};

// A Windows icon file (.ico) holding the pictures in the order given, each stored as its
// PNG file (Windows takes PNG pictures in icons since Vista). Throws when a size is not
// between 1 and 256 pixels.
std::vector<uint8_t> encodeIco(const std::vector<IconImage>& images);

}  // namespace qx::pictures
