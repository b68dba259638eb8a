#include <gtest/gtest.h>

#include <cstdlib>

#include "hosts/window/window_host.h"

namespace qx {
namespace {

// Without a desktop session (a plain console, a remote shell) there is no window to open,
// and nothing may be left running that draws nowhere.
TEST(WindowDisplayTest, NoDisplayMeansNoWindow) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(windowDisplayAvailable());
    EXPECT_EQ(makeWindowHost("qxtest"), nullptr);
}

}  // namespace
}  // namespace qx
