// The fades of both programs in a real window, as the window host's frame log
// (QX_FRAME_LOG) records the pictures it presents or drops: every fade has its steps in
// order, one picture a step, each on a later frame than the one before. A picture is
// dropped only when the host was still busy with the one before when its frame came (on a
// busy machine); how long the fades take is for the window benchmark to measure, not for a
// test on a shared machine.
#include <fstream>
#include <optional>
#include <sstream>

#include "tests/hosts/window/window_e2e_fixture.h"

namespace qx::xtest {
namespace {

const std::filesystem::path kSetup = std::filesystem::path(QX_BIN_DIR) / "qxsetup";
const std::filesystem::path kEditor = std::filesystem::path(QX_BIN_DIR) / "qxeditor";
const std::filesystem::path kBackground = std::filesystem::path(QX_ASSETS_DIR) / "edback.pcx";

const std::string kSetupFile =
    "3\r\n1000\r\n20\r\n50\r\n10\r\n10\r\n100\r\n3\r\n500\r\n1\r\n500\r\n1000\r\n300\r\n";

struct Picture {
    uint64_t frame = 0;
    int mode = 0;
    uint64_t dacSum = 0;
    bool shown = true;
};

std::vector<Picture> readFrameLog(const std::filesystem::path& path) {
    std::vector<Picture> pictures;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Picture picture;
        uint64_t wallUs = 0, startUs = 0, drawUs = 0;
        int shown = -1;
        fields >> picture.frame >> wallUs >> startUs >> drawUs >> picture.mode >> picture.dacSum >>
            shown;
        EXPECT_TRUE(shown == 0 || shown == 1) << line;
        picture.shown = shown == 1;
        EXPECT_TRUE(fields && fields.eof()) << "malformed frame log line: " << line;
        pictures.push_back(picture);
    }
    return pictures;
}

// A fade as the log shows it: a run of pictures in one mode whose colour sum moves one
// way at each, followed by the picture of its last step (which changes nothing more).
struct Fade {
    int mode = 0;
    bool in = false;
    int steps = 0;
    uint64_t endSum = 0;
};

std::vector<Fade> fadesOf(const std::vector<Picture>& pictures) {
    std::vector<Fade> fades;
    for (size_t i = 1; i < pictures.size();) {
        const Picture& before = pictures[i - 1];
        if (pictures[i].mode != before.mode || pictures[i].dacSum == before.dacSum) {
            ++i;
            continue;
        }
        Fade fade{pictures[i].mode, pictures[i].dacSum > before.dacSum, 0, 0};
        size_t j = i;
        for (; j < pictures.size() && pictures[j].mode == fade.mode; ++j) {
            uint64_t prior = pictures[j - 1].dacSum;
            if (pictures[j].dacSum == prior || (pictures[j].dacSum > prior) != fade.in)
                break;
            ++fade.steps;
        }
        fade.endSum = pictures[j - 1].dacSum;
        if (fade.steps >= 8)
            fades.push_back(fade);
        i = j;
    }
    return fades;
}

class FadeWindowTest : public WindowE2eTest {
  protected:
    std::filesystem::path logPath() const { return windowFolder() / "frames.log"; }
    std::vector<std::string> settings() const { return {"QX_FRAME_LOG=" + logPath().string()}; }

    // The pictures of the run, shown and dropped, checked for their order: never an earlier
    // frame, and at most one shown a frame.
    std::vector<Picture> pictures() {
        std::vector<Picture> all = readFrameLog(logPath());
        std::optional<uint64_t> lastShown;
        for (size_t i = 0; i < all.size(); ++i) {
            if (i > 0) {
                EXPECT_GE(all[i].frame, all[i - 1].frame) << "picture " << i;
            }
            if (all[i].shown) {
                EXPECT_TRUE(!lastShown || all[i].frame > *lastShown) << "picture " << i;
                lastShown = all[i].frame;
            }
        }
        return all;
    }
};

std::string describe(const std::vector<Fade>& fades) {
    std::string out;
    for (const Fade& fade : fades) {
        out += "[mode " + std::to_string(fade.mode) + (fade.in ? " in " : " out ") +
               std::to_string(fade.steps) + " steps to " + std::to_string(fade.endSum) + "] ";
    }
    return out;
}

// Setup: the main screen fades in; ESC fades it out, clears it and fades the colours
// back in. Text colours go up to 63, so 63 of the 64 steps change the picture.
TEST_F(FadeWindowTest, TheSetupScreenFadesShowEveryStep) {
    provide("setup.qx1", kSetupFile);
    WindowProgram program(kSetup, {}, windowFolder(), display(), settings());
    ASSERT_TRUE(program.waitForWindow("qxsetup")) << program.standardError();
    ASSERT_TRUE(program.pressKeys({"Escape"}));
    ASSERT_EQ(program.waitForExit(), 0) << program.standardError();

    std::vector<Picture> all = pictures();
    std::vector<Fade> fades = fadesOf(all);
    ASSERT_EQ(fades.size(), 3u) << describe(fades);
    const uint64_t textColours = fades[0].endSum;
    EXPECT_GT(textColours, 0u);
    for (size_t i = 0; i < fades.size(); ++i) {
        EXPECT_EQ(fades[i].mode, kTextMode) << i;
        EXPECT_EQ(fades[i].steps, 63) << describe(fades);
        EXPECT_EQ(fades[i].in, i != 1) << i;
    }
    EXPECT_EQ(fades[2].endSum, textColours);
    // The last step's picture is shown too, before the window closes.
    EXPECT_EQ(all.back().dacSum, textColours);
    EXPECT_TRUE(all.back().shown);
}

// The editor: its help screen fades out, the background picture fades in with a delay in
// every step, and ESC fades the editing screen out.
TEST_F(FadeWindowTest, TheEditorsFadesShowEveryStep) {
    provide("edback.pcx", fileBytes(kBackground));
    WindowProgram program(kEditor, {"fades"}, windowFolder(), display(), settings());
    ASSERT_TRUE(program.waitForWindow("qxeditor")) << program.standardError();
    ASSERT_TRUE(program.pressKeys({"Return"}));
    // The fades run before the editing loop reads ESC, which waits in the queue.
    ASSERT_TRUE(program.pressKeys({"Escape"}));
    ASSERT_EQ(program.waitForExit(), 0) << program.standardError();

    std::vector<Fade> fades = fadesOf(pictures());
    ASSERT_EQ(fades.size(), 3u) << describe(fades);
    EXPECT_EQ(fades[0].mode, kTextMode);
    EXPECT_FALSE(fades[0].in);
    EXPECT_EQ(fades[0].steps, 63);
    EXPECT_EQ(fades[1].mode, kGraphicsMode);
    EXPECT_TRUE(fades[1].in);
    EXPECT_EQ(fades[2].mode, kGraphicsMode);
    EXPECT_FALSE(fades[2].in);
    // The picture's colours are fewer than 63 in places: its fades change the picture
    // for as many steps as its brightest component needs, both ways alike.
    EXPECT_GE(fades[1].steps, 32);
    EXPECT_LE(fades[1].steps, 64);
    EXPECT_EQ(fades[2].steps, fades[1].steps);
    EXPECT_EQ(fades[2].endSum, 0u) << "colour 0 of the picture is black";
}

}  // namespace
}  // namespace qx::xtest
