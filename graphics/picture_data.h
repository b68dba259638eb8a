#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "graphics/pictures.h"

namespace qx {

// The complete PCX files of the built-in pictures, in the order of Picture. Defined in the
// source that tools/pictures/make_pictures makes from assets/pictures/.
extern const std::array<std::span<const uint8_t>, kPictureCount> kBuiltInPictures;

// The complete PCX file of the editor's own background, the same bytes as the edback.pcx
// the build makes.
extern const std::span<const uint8_t> kBuiltInBackground;

}  // namespace qx
