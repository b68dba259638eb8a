/*
 * Finds a brick's picture from its code: 13 is set 1, colour 3.
 */
#include "editor/brick_kind.h"

namespace qx {

Picture BrickKind::picture() const {
    if (isBlack()) {
        return Picture::BrickBlack;
    }
    return brickPicture(code_ / 10, code_ % 10);
}

}  // namespace qx
