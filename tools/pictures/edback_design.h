#pragma once

#include <filesystem>

#include "tools/pictures/indexed_image.h"

namespace qx::pictures {

// Draws the background picture that edback/edback.txt describes (see that file for its
// commands).
IndexedImage drawBackground(const std::filesystem::path& folder);

}  // namespace qx::pictures
