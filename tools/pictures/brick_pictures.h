#pragma once

#include <filesystem>

#include "tools/pictures/picture_set.h"

namespace qx::pictures {

// Makes the brick pictures that bricks.txt describes: sets of seven colours drawn from one
// pattern, and single pictures.
void addBrickPictures(const std::filesystem::path& folder, PictureSet& pictures);

}  // namespace qx::pictures
