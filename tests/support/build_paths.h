#pragma once

#include <string>
#include <string_view>

// Where this build keeps its programs and assets, and where the source tree is. Only
// build_paths.cpp is told them by the build, so that every other test object is the same in
// any build folder and a compiler cache serves it to a clone in another folder too. Every
// test source sees these names (the build includes this header first).
namespace qx::test {

std::string buildBinDir();
std::string buildAssetsDir();
// A path given from the top of the source tree, as a path of this machine.
std::string inSourceTree(std::string_view relative);

}  // namespace qx::test

#define QX_BIN_DIR (::qx::test::buildBinDir())
#define QX_ASSETS_DIR (::qx::test::buildAssetsDir())
// The fixtures beside the test's own sources (QX_TEST_FIXTURES_IN_SOURCE names their folder).
#define QX_TEST_FIXTURES (::qx::test::inSourceTree(QX_TEST_FIXTURES_IN_SOURCE))
#define QX_SAMPLE_SETUP_FILE (::qx::test::inSourceTree("assets/setup.qx1"))
#define QX_SAMPLE_SETUP QX_SAMPLE_SETUP_FILE
