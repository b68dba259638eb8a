/*
 * Turns the build's path macros into strings, made anew at each call.
 */
#include "tests/support/build_paths.h"

namespace qx::test {

std::string buildBinDir() {
    return QX_BUILD_BIN_DIR;
}

std::string buildAssetsDir() {
    return QX_BUILD_ASSETS_DIR;
}

std::string inSourceTree(std::string_view relative) {
    // Joined unchecked: an empty relative gives the source folder with a trailing slash.
    return std::string(QX_BUILD_SOURCE_DIR) + "/" + std::string(relative);
}

}  // namespace qx::test
