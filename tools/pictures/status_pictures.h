#pragma once

#include <filesystem>

#include "tools/pictures/picture_set.h"

namespace qx::pictures {

// Draws the status pictures that status.txt describes, in the letters of status_font.txt
// beside it. Each line "NAME LAST_COLUMN TEXT" makes one picture; the build fails when the
// text does not end exactly at LAST_COLUMN.
void addStatusPictures(const std::filesystem::path& folder, PictureSet& pictures);

}  // namespace qx::pictures
