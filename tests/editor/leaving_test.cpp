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
    EXPECT_FALSE(std::filesystem::exists(dir / "LEVEL.QX") &&
                 !std::filesystem::equivalent(dir / "LEVEL.QX", dir / "level.qx"));
}

TEST_F(LeavingTest, MissingBackgroundEndsBeforeTheLevelFileExists) {
    std::filesystem::remove(dir / "edback.pcx");
    try {
        openEditingScreen(session);
        ADD_FAILURE() << "the editing screen opened without its background";
    } catch (const ProgramHalt& end) {
        EXPECT_EQ(end.exitCode, kErrorFileNotFound);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_EQ(machine.adapter.mode, kGraphicsMode);
}

}  // namespace
}  // namespace qx
