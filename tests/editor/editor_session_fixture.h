/*
 * Runs an editor session inside the test process and reads its results back from the level file
 * and the frame buffer. The fixture joins a test host, a machine, its VGA and a session over a
 * temporary folder. Screen checks cut a rectangle out of the live frame and compare it with the
 * expected picture decoded onto a black scratch frame. Derived fixtures open the editing screen
 * themselves.
 */
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "dos/keyboard.h"
#include "dos/program_end.h"
#include "editor/editing_loop.h"
#include "editor/editor_session.h"
#include "graphics/pcx.h"
#include "graphics/pictures.h"
#include "graphics/vga.h"
#include "pc/machine.h"
#include "tests/editor/editor_test_host.h"
#include "tests/editor/editor_test_support.h"

namespace qx::test {

inline constexpr int kBrickSize = 10;
inline constexpr int kStatusWidth = 120;
inline constexpr int kStatusHeight = 10;

// The two characters of an extended key.
inline std::string extendedKey(uint8_t scanCode) {
    // The brace list keeps the leading zero; a C string would end at it.
    return std::string{'\0', static_cast<char>(scanCode)};
}

using Frame = std::array<uint8_t, kFrameBufferSize>;

// Copies row by row; the rectangle must lie within the frame.
inline std::vector<uint8_t> region(const Frame& frame, int x, int y, int width, int height) {
    std::vector<uint8_t> pixels;
    for (int row = y; row < y + height; ++row) {
        for (int column = x; column < x + width; ++column) {
            pixels.push_back(frame[static_cast<size_t>(row * kScreenWidth + column)]);
        }
    }
    return pixels;
}

// A picture as it shows over black.
inline std::vector<uint8_t> pictureOnBlack(Picture picture, int width, int height) {
    Frame scratch{};
    drawPcxImage(0, 0, pictureData(picture), scratch);
    return region(scratch, 0, 0, width, height);
}

// One editor run in the test process, in a scratch current directory holding the
// background picture; the level file is LEVEL.QX.
class EditorSessionTest : public testing::Test {
  protected:
    EditorSessionTest()
        : machine(host, {"level"}, dir.path()), vga(machine), session(machine, vga) {
        installBackground(dir.path());
        session.state.levelFileName = "LEVEL.QX";
    }

    std::string levelFileText() const { return readFile(dir / "LEVEL.QX"); }

    const Frame& frame() const { return machine.adapter.frameBuffer; }

    std::vector<uint8_t> statusStrip() const {
        return region(frame(), 150, 185, kStatusWidth, kStatusHeight);
    }
    bool statusShows(Picture status) const {
        return statusStrip() == pictureOnBlack(status, kStatusWidth, kStatusHeight);
    }
    bool brickAt(Picture brick, int x, int y) const {
        return region(frame(), x, y, kBrickSize, kBrickSize) ==
               pictureOnBlack(brick, kBrickSize, kBrickSize);
    }
    bool currentSlotShows(Picture brick) const { return brickAt(brick, 29, 185); }
    bool colorSlotShows(int color, Picture brick) const {
        // Slots are 13 pixels apart: colour 1 at x = 53, colour 7 at 131.
        return brickAt(brick, 53 + 13 * (color - 1), 185);
    }

    // Declaration order is construction order: the machine needs the folder and host, the session
    // needs the machine and VGA.
    TempFolder dir{"qxeditor-"};
    EditorTestHost host;
    Machine machine;
    Vga vga;
    EditorSession session;
};

}  // namespace qx::test
