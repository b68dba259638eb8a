#pragma once

namespace qx {

// The programs' icons, 32x32 pixels of red, green, blue and alpha bytes, drawn at build time
// (tools/pictures/make_icons.cpp) as the desktop entries' pictures are.
extern const unsigned char kEditorWindowIcon[];
extern const unsigned char kSetupWindowIcon[];

}  // namespace qx
