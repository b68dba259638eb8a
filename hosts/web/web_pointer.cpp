#include "hosts/web/web_pointer.h"

#include <emscripten.h>

#include "hosts/web/web_host.h"

namespace qx {

PointerEditing& webPointer() {
    static PointerEditing pointer;
    return pointer;
}

}  // namespace qx

extern "C" {

// The page's pointer over the picture at PC pixel (x, y): kind 0 the left button pressed,
// 1 the pointer moved, 2 the button released, 3 the pointer left the picture.
EMSCRIPTEN_KEEPALIVE void qx_pointer(int kind, int x, int y) {
    qx::WebHost::pointerInput(kind, x, y);
}
}
