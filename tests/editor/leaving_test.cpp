/*
 * Opens the editing screen in a temporary folder and then leaves it, or fails to open it, and
 * checks the exit code, the files left on disk and the video mode. Control comes back as a thrown
 * ProgramHalt, both from leaveEditor and from an openEditingScreen that fails, so a plain return
 * there counts as a failure. Opening already writes the first line "#1", which is why the tests
 * expect it without typing a key.
 */
#include <gtest/gtest.h>

#include "editor/key_actions.h"
#include "tests/editor/editor_session_fixture.h"

namespace qx {
namespace {

using test::levelText;

class LeavingTest : public test::EditorSessionTest {
  protected:
    // Runs the way out; gives the exit code and whether StatusExit showed as the fade began.
    int leave(LoopOutcome outcome) {
        // The flag latches: the hook runs again and again while time passes, and a later moment
        // without the picture must not clear an earlier sighting.
        host.onTimePasses = [this](const Machine&, uint64_t) {
            if (!exitShownDuringFade) {
                exitShownDuringFade = statusShows(Picture::StatusExit);
            }
        };
        try {
            leaveEditor(session, outcome);
        } catch (const ProgramHalt& end) {
            return end.exitCode;
        }
        ADD_FAILURE() << "leaveEditor returned";
        return -1;
    }

    bool exitShownDuringFade = false;
};

TEST_F(LeavingTest, SaveKeepsTheFileAndEndsInTextMode) {
    openEditingScreen(session);
    session.levelFile.writeStartMarkerHead(1);
    EXPECT_EQ(leave(LoopOutcome::Save), 0);
    EXPECT_EQ(levelFileText(), levelText({"#1", "$1"}));
    EXPECT_TRUE(exitShownDuringFade);
    EXPECT_EQ(machine.adapter.mode, kTextMode);
}

TEST_F(LeavingTest, AbandonDeletesTheFileAndEndsInTextMode) {
    openEditingScreen(session);
    EXPECT_EQ(leave(LoopOutcome::Abandon), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "LEVEL.QX"));
    EXPECT_TRUE(std::filesystem::exists(dir / "edback.pcx"));
    EXPECT_TRUE(exitShownDuringFade);
    EXPECT_EQ(machine.adapter.mode, kTextMode);
}

TEST_F(LeavingTest, AFileThatAppearedSinceTheCheckIsNeverTruncated) {
    test::writeFile(dir / "level.qx", "someone else's\r\n");
    try {
        openEditingScreen(session);
        ADD_FAILURE() << "the editing screen opened over an existing file";
    } catch (const ProgramHalt& end) {
        EXPECT_EQ(end.exitCode, kErrorFileExists);
    }
    EXPECT_EQ(test::readFile(dir / "level.qx"), "someone else's\r\n");
    // Where file names ignore case both names reach one file, which is allowed; elsewhere a
    // separate LEVEL.QX must not have appeared. The && keeps equivalent from throwing on a missing
    // path.
    EXPECT_FALSE(std::filesystem::exists(dir / "LEVEL.QX") &&
                 !std::filesystem::equivalent(dir / "LEVEL.QX", dir / "level.qx"));
}

TEST_F(LeavingTest, ABackgroundThatCannotBeOpenedEndsBeforeTheLevelFileExists) {
    std::filesystem::remove(dir / "edback.pcx");
    // A folder of that name exists but cannot be opened as a file, so the built-in background,
    // used when the name is absent, does not step in.
    std::filesystem::create_directory(dir / "edback.pcx");
    try {
        openEditingScreen(session);
        ADD_FAILURE() << "the editing screen opened without its background";
    } catch (const ProgramHalt& end) {
        EXPECT_EQ(end.exitCode, kErrorFileNotFound);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(machine.adapter.mode, kGraphicsMode);
}

TEST_F(LeavingTest, WithoutABackgroundFileTheBuiltInOneIsShown) {
    std::filesystem::remove(dir / "edback.pcx");
    openEditingScreen(session);
    EXPECT_EQ(levelFileText(), "#1\r\n");
    // The picture's palette is the one saved for the fades.
    const std::span<const uint8_t> background = builtInBackground();
    // Three bytes per colour, red first; the shift brings 8 bits down to the 6 of the DAC, so 255
    // becomes 63.
    const std::span<const uint8_t> palette = background.last(kPcxPaletteSize);
    for (int color = 0; color < 256; ++color) {
        EXPECT_EQ(session.vga.savedPalette()[color].red, palette[color * 3] >> 2) << color;
    }
}

}  // namespace
}  // namespace qx
