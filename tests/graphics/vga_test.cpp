/*
 * Checks the video adapter's palette registers and the fades built on them, all in simulated time.
 * Most tests build a machine on a test host whose clock moves just when something waits, change
 * the registers through the Vga object or raw ports, and read the result back from the adapter.
 * Counting frames on that clock shows how long an operation took, so the fade tests can pin both
 * the colours and the number of retraces.
 */
#include "graphics/vga.h"

#include <gtest/gtest.h>

#include "pc/bios_palettes.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "tests/support/test_host.h"

namespace qx {
namespace {

class VgaTest : public ::testing::Test {
  protected:
    void fill(DacColor color) {
        for (int i = 0; i < 256; ++i)
            vga.writeDacEntry(static_cast<uint8_t>(i), color.red, color.green, color.blue);
    }
    uint64_t frames() const { return frameAt(host.now); }

    // Order matters: the machine is built on the host and the Vga on the machine, so each must be
    // constructed before and destroyed after the next.
    test::TestHost host;
    Machine machine{host, {}, "."};
    Vga vga{machine};
};

TEST_F(VgaTest, ModesLoadTheirBiosColours) {
    EXPECT_EQ(machine.adapter.dac[20], (DacColor{42, 21, 0}));  // brown, text colour 6
    EXPECT_EQ(machine.adapter.dac[63], (DacColor{63, 63, 63}));
    EXPECT_EQ(machine.adapter.dac[64], (DacColor{0, 0, 0}));
    // A nonzero pixel is planted so that the clearing done by the mode change shows.
    machine.adapter.frameBuffer[5] = 9;
    vga.enterGraphicsMode();
    EXPECT_EQ(machine.adapter.frameBuffer[5], 0);
    const Palette& palette = machine.adapter.dac;
    EXPECT_EQ(palette[6], (DacColor{42, 21, 0}));
    EXPECT_EQ(palette[31], (DacColor{63, 63, 63}));
    EXPECT_EQ(palette[32], (DacColor{0, 0, 63}));
    EXPECT_EQ(palette[40], (DacColor{63, 0, 0}));
    EXPECT_EQ(palette[57], (DacColor{39, 31, 63}));
    EXPECT_EQ(palette[104], (DacColor{0, 0, 28}));
    EXPECT_EQ(palette[247], (DacColor{11, 12, 16}));
    EXPECT_EQ(palette[248], (DacColor{0, 0, 0}));
    vga.enterTextMode();
    EXPECT_EQ(machine.adapter.dac, defaultTextPalette());
}

TEST_F(VgaTest, RegisterPortsSetTheirIndexAndAdvanceAfterBlue) {
    Adapter& adapter = machine.adapter;
    adapter.writePort(kDacWriteIndexPort, 10);
    // Six values make two whole triples, so the second can land in register 11 only if the index
    // moved on after the first blue.
    for (uint8_t v : {1, 2, 3, 4, 5, 6})
        adapter.writePort(kDacDataPort, v);
    EXPECT_EQ(adapter.dac[10], (DacColor{1, 2, 3}));
    EXPECT_EQ(adapter.dac[11], (DacColor{4, 5, 6}));
    adapter.writePort(kDacReadIndexPort, 11);
    EXPECT_EQ(adapter.readPort(kDacDataPort), 4);
    EXPECT_EQ(adapter.readPort(kDacDataPort), 5);
    EXPECT_EQ(adapter.readPort(kDacDataPort), 6);
    // The fourth read has passed register 11's blue and gives register 12's red.
    EXPECT_EQ(adapter.readPort(kDacDataPort), adapter.dac[12].red);
    adapter.writePort(kDacWriteIndexPort, 0);
    adapter.writePort(kDacDataPort, 0xFF);  // only six bits are kept
    adapter.writePort(kDacDataPort, 0);
    adapter.writePort(kDacDataPort, 0);
    EXPECT_EQ(adapter.dac[0], (DacColor{63, 0, 0}));
}

TEST_F(VgaTest, SavePaletteCopiesEveryRegister) {
    vga.enterGraphicsMode();
    vga.savePalette();
    EXPECT_EQ(vga.savedPalette(), defaultGraphicsPalette());
    // The clock is still in frame 0, so saving waited for no retrace.
    EXPECT_EQ(frames(), 0u);
}

TEST_F(VgaTest, FadeOutBlackensAllButColourZero) {
    fill({63, 40, 1});
    vga.writeDacEntry(0, 10, 20, 30);
    vga.fadeOut(0);
    EXPECT_EQ(machine.adapter.dac[0], (DacColor{10, 20, 30}));
    for (int i = 1; i < 256; ++i)
        ASSERT_EQ(machine.adapter.dac[i], (DacColor{}));
    EXPECT_EQ(frames(), 64u);  // one retrace a step, nothing else
}

// Records register 5's red at every wait: at the wait of step k, k - 1 steps are done.
class RecordingHost : public test::TestHost {
  public:
    void runUntil(Machine& machine, uint64_t deadlineNs, bool stopOnInput) override {
        // The value is taken before the clock is moved on, so it shows the state left by the
        // previous step.
        reds.push_back(machine.adapter.dac[5].red);
        TestHost::runUntil(machine, deadlineNs, stopOnInput);
    }
    std::vector<int> reds;
};

TEST(VgaFadeStepTest, FullComponentReachesZeroOnStep63) {
    RecordingHost host;
    Machine machine{host, {}, "."};
    Vga vga{machine};
    vga.writeDacEntry(5, 63, 0, 0);
    vga.fadeOut(0);
    ASSERT_EQ(host.reds.size(), 64u);  // fadeOut(0) waits once a step, for the retrace
    EXPECT_EQ(host.reds[62], 1);       // after 62 steps
    EXPECT_EQ(host.reds[63], 0);       // after 63 steps
    EXPECT_EQ(machine.adapter.dac[5].red, 0);
}

TEST_F(VgaTest, FadeInReachesTheSavedPaletteAndNeverLowers) {
    vga.enterGraphicsMode();
    vga.savePalette();
    vga.blackOutPalette();
    vga.writeDacEntry(7, 63, 0, 63);  // brighter than saved in red and blue
    const DacColor saved7 = vga.savedPalette()[7];
    vga.fadeIn(0);
    for (int i = 0; i < 256; ++i) {
        // Register 7 started above its saved red and blue, so it can't equal the saved colour and
        // is checked separately below.
        if (i == 7)
            continue;
        ASSERT_EQ(machine.adapter.dac[i], vga.savedPalette()[i]) << i;
    }
    // Green started at 0 and rises to its saved value, while red and blue keep their 63.
    EXPECT_EQ(machine.adapter.dac[7], (DacColor{63, saved7.green, 63}));
}

TEST_F(VgaTest, FadeStepsWaitForTheRetraceThenTheDelay) {
    const uint64_t start = host.now;
    vga.fadeIn(10);
    const uint64_t elapsed = host.now - start;
    // 64 steps of 10 ms make at least 640 ms, whatever the retraces add.
    EXPECT_GE(elapsed, 64u * 10'000'000u);
    // Each step may also wait up to one frame for its retrace; one further frame is left as slack.
    EXPECT_LT(elapsed, 64u * (10'000'000u + frameStartNs(1)) + frameStartNs(1));
}

}  // namespace
}  // namespace qx
