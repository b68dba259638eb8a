#include "pc/clock.h"

#include <gtest/gtest.h>

#include "pc/machine.h"
#include "tests/support/test_host.h"

namespace qx {
namespace {

TEST(ClockTest, FramesRunAt70086PerKiloSecond) {
    EXPECT_EQ(frameStartNs(0), 0u);
    EXPECT_EQ(frameStartNs(70086), 1'000'000'000'000u);
    for (uint64_t frame : {1u, 2u, 63u, 64u, 1000u, 123456789u}) {
        EXPECT_EQ(frameAt(frameStartNs(frame)), frame);
        EXPECT_EQ(frameAt(frameStartNs(frame) - 1), frame - 1);
    }
    // 64 frames, a whole fade, take a little under a second.
    EXPECT_NEAR(frameStartNs(64) / 1e6, 913.2, 0.1);
}

TEST(ClockTest, WaitsGoThroughTheHostClock) {
    test::TestHost host;
    Machine machine{host, {}, "."};
    delayMs(machine, 0);
    EXPECT_EQ(host.now, 0u);
    delayMs(machine, 1500);
    EXPECT_EQ(host.now, 1'500'000'000u);
    waitForNextFrame(machine);
    EXPECT_EQ(host.now, frameStartNs(frameAt(1'500'000'000u) + 1));
    waitForNextFrame(machine);  // exactly at a frame start: the next one
    EXPECT_EQ(frameAt(host.now), frameAt(1'500'000'000u) + 2);
}

}  // namespace
}  // namespace qx
