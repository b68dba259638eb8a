// qxsetup --choose, run headless: the folders with a setup file marked, the setup screen
// run in the folder chosen, and the sample setup file offered where there is none.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/chooser/chooser_test_support.h"

namespace qx {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

class SetupChooserTest : public testing::Test, public test::ChooserRun {
  protected:
    // Lays out one folder with a setup file and one without, the two states the chooser has to
    // tell apart. The member sample is already filled here, since members are initialised before
    // the constructor's body runs.
    SetupChooserTest() {
        fs::create_directories(root / "game");
        fs::create_directories(root / "other");
        writeFile(root / "game" / "SETUP.QX1", sample);
        // The mode given to a folder when it is made is narrowed by the umask; chmod sets it
        // exactly.
        for (const char* folder : {"game", "other"})
            chmod((root / folder).c_str(), 0777);
    }

    const std::string sample = readFile(QX_SAMPLE_SETUP_FILE);
};

TEST_F(SetupChooserTest, RunsTheSetupScreenInTheFolderChosen) {
    // The run without the chooser supplies the reference screen. It has to succeed, or the
    // comparisons further down would mean nothing.
    const test::ProgramResult plain = run("qxsetup", {}, "<Shot menu><Esc>", root / "game");
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    // Kept in variables before the second run, which takes a shot under the same name.
    const std::string menuText = shot("menu.txt");
    const std::string menuAttributes = shot("menu.attr");

    // From USE THIS FOLDER two steps down pass .. and reach game. The first Enter opens it, the
    // second accepts USE THIS FOLDER inside it, and the setup screen follows.
    const test::ProgramResult result =
        run("qxsetup", {"--choose"}, "<Shot top><Down*2><Enter><Shot game><Enter><Shot menu><Esc>",
            root.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(listed("top"), (std::vector<std::string>{"USE THIS FOLDER", "..", "game", "other"}));
    EXPECT_EQ(selected("top"), "USE THIS FOLDER");
    EXPECT_EQ(entryInfo("top", "USE THIS FOLDER"), "NO SETUP.QX1 YET");
    EXPECT_EQ(entryInfo("top", "game"), "SETUP.QX1");
    EXPECT_EQ(entryInfo("top", "other"), "<FOLDER>");
    EXPECT_EQ(folderShown("game"), (root / "game").string());
    EXPECT_EQ(selected("game"), "USE THIS FOLDER");
    EXPECT_EQ(entryInfo("game", "USE THIS FOLDER"), "SETUP.QX1");
    // Text and colours must both match the reference, so the chooser may leave no trace on the
    // setup screen.
    EXPECT_EQ(shot("menu.txt"), menuText);
    EXPECT_EQ(shot("menu.attr"), menuAttributes);
    // The folder remembered is the one chosen, not the one the program was started in.
    EXPECT_EQ(readFile(config / "qxtools" / "chooser.ini"),
              "# The folder the level and setup choosers of qxtools last ended in.\n"
              "folder = " +
                  (root / "game").string() + "\n");
    // Choosing a folder that already has a setup file adds nothing to it.
    EXPECT_EQ(test::folderContents(root.path()),
              (std::vector<std::string>{"game", "game/SETUP.QX1", "other"}));
}

TEST_F(SetupChooserTest, AcceptingTheSampleWritesItAndGoesOn) {
    // Three steps down reach other, the fourth entry. It has no setup file, so accepting it brings
    // up the offer, which the answer then closes.
    for (const std::string answer : {"y", "Y", "<Enter>"}) {
        SCOPED_TRACE(answer);
        const test::ProgramResult result =
            run("qxsetup", {"--choose"},
                "<Down*3><Enter><Enter><Shot offer>" + answer + "<Shot menu><Esc>", root.path());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(shotRow("offer", 10).find("THIS FOLDER HAS NO SETUP.QX1."), std::string::npos);
        EXPECT_NE(shotRow("offer", 15).find("Y / ENTER: YES     N / ESC: NO"), std::string::npos);
        // The file is made under the lower-case name and must equal the sample byte for byte.
        EXPECT_EQ(readFile(root / "other" / "setup.qx1"), sample);
        EXPECT_NE(shotRow("menu", 1).find("BLORVIK-ZAP  SETUP-SCREEN"), std::string::npos);
        // Both the new setup file and the remembered folder have to go, or the next answer would
        // not start from the same state and the offer would not appear again.
        fs::remove(root / "other" / "setup.qx1");
        fs::remove_all(config / "qxtools");
    }
}

TEST_F(SetupChooserTest, DecliningTheSampleWritesNothing) {
    // The last entry puts two keys that are no answer before the n; neither may be taken for a
    // yes.
    for (const std::string answer : {"n", "N", "<Esc>", "x<Up>n"}) {
        SCOPED_TRACE(answer);
        const test::ProgramResult result =
            run("qxsetup", {"--choose"}, "<Down*3><Enter><Enter>" + answer, root.path());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(fs::is_empty(root / "other"));
        // Declining also leaves the folder unremembered.
        EXPECT_FALSE(fs::exists(config / "qxtools"));
        // The row is compared whole, 80 blanks, so not one character may be left standing in it.
        EXPECT_EQ(shotRow("end", 1), std::string(80, ' '));
    }
}

TEST_F(SetupChooserTest, EscapeLeavesWithNothingWritten) {
    // Moving the selection to other is not choosing it: Escape must leave both the folders and the
    // settings as they were.
    const test::ProgramResult result = run("qxsetup", {"--choose"}, "<Down*3><Esc>", root.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(test::folderContents(root.path()),
              (std::vector<std::string>{"game", "game/SETUP.QX1", "other"}));
    EXPECT_FALSE(fs::exists(config / "qxtools"));
}

// Started without the choosers in a folder without a setup file, qxsetup ends as the DOS
// program did, and tells where a setup file comes from.
TEST_F(SetupChooserTest, AMissingSetupFileNamesTheSample) {
    const test::ProgramResult result = run("qxsetup", {}, "", root / "other");
    // The exit code is the number of the run-time error in the message.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("Runtime error 2 (file not found): setup.qx1\n"), std::string::npos)
        << result.err;
    // The installed sample only where it is (never in a build folder), and the chooser.
    EXPECT_NE(result.err.find("run qxsetup --choose to make one"), std::string::npos) << result.err;
    EXPECT_TRUE(fs::is_empty(root / "other"));
}

}  // namespace
}  // namespace qx
