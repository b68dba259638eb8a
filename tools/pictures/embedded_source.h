#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qx::pictures {

// C++ source that builds the files into the program: an array of the PCX files' bytes for
// each picture, the table kBuiltInPictures (graphics/picture_data.h) of all of them in the
// order given, and the background picture as kBuiltInBackground.
std::string embeddedSource(
    const std::vector<std::pair<std::string_view, std::vector<uint8_t>>>& files,
    const std::vector<uint8_t>& background);

}  // namespace qx::pictures
