#pragma once

#include <map>
#include <string>

#include "tools/pictures/indexed_image.h"

namespace qx::pictures {

// Pictures by name, as the sources describe them.
using PictureSet = std::map<std::string, IndexedImage>;

}  // namespace qx::pictures
