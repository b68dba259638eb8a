#pragma once

#include "hosts/common/pointer_editing.h"

namespace qx {

// The page's mouse for the level editor: the left button's presses, motions and releases
// over the canvas, in PC pixels, become the keys they stand for (PointerEditing).
PointerEditing& webPointer();

}  // namespace qx
