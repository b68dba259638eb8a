/*
 * Runs editorStartUp inside the test process, on a Machine with a test host and a temporary
 * folder, and checks both ways it can go: a refusal with an exit code, or a return that lets the
 * editor go on. Each test calls startUp first, since it builds the machine that textRow and the
 * later checks read. The screen is read from the adapter's text cells, while messages come from
 * the host, so the two can be compared where their wording differs.
 */
#include "editor/start_up.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/program_end.h"
#include "editor/editor_state.h"
#include "graphics/vga.h"
#include "pc/machine.h"
#include "tests/editor/editor_test_host.h"
#include "tests/editor/editor_test_support.h"

namespace qx {
namespace {

class StartUpTest : public testing::Test {
  protected:
    // Runs the start-up with these command-line words; gives the exit code when it ends the
    // program, or nothing when the editor may go on.
    std::optional<int> startUp(std::vector<std::string> words, const std::string& keys = "") {
        machine = std::make_unique<Machine>(host, std::move(words), dir.path());
        // The keys are queued before the start-up runs, so they are already waiting when it looks
        // for one.
        for (char key : keys) {
            machine->keyboard.pushCharacter(static_cast<uint8_t>(key));
        }
        Vga vga(*machine);
        try {
            editorStartUp(*machine, vga, state);
        } catch (const ProgramHalt& end) {
            // A halt arrives as an exception; turning it into a value lets the test go on to
            // inspect the machine.
            return end.exitCode;
        }
        return std::nullopt;
    }

    std::string textRow(int row) const {
        std::string text;
        for (int column = 0; column < kTextColumns; ++column) {
            text += static_cast<char>(
                machine->adapter.text[static_cast<size_t>((row - 1) * kTextColumns + column)]
                    .character);
        }
        // On a blank row the search gives npos, and npos + 1 wraps to 0, so the result is an empty
        // string.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& message : host.messages) {
            EXPECT_TRUE(message.isError);
            texts.push_back(message.text);
        }
        return texts;
    }

    test::TempFolder dir{"qxeditor-"};
    test::EditorTestHost host;
    // Null until startUp has run, so textRow must not be called before it.
    std::unique_ptr<Machine> machine;
    EditorState state;
};

TEST_F(StartUpTest, NoNameIsRefusedWithTheCursorBackOn) {
    EXPECT_EQ(startUp({}), kNoLevelNameExitCode);
    EXPECT_EQ(textRow(3), " NO FILE NAME SPECIFIED!");
    EXPECT_EQ(textRow(5), " USE: QXEDITOR \"FILENAME\"");
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"NO FILE NAME SPECIFIED!", "USE: QXEDITOR \"FILENAME\""}));
    EXPECT_EQ(machine->adapter.cursorStart, 6);
    EXPECT_EQ(machine->adapter.cursorEnd, 7);
    EXPECT_EQ(machine->console.textAttribute, 0x07);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(StartUpTest, AnExistingFileIsRefusedAndLeftAlone) {
    test::writeFile(dir / "Castle.qx", "x");
    // The folder and the extension are dropped and the rest is matched without regard to case:
    // castle.lev becomes CASTLE.QX, which finds Castle.qx.
    EXPECT_EQ(startUp({"C:\\LEVELS\\castle.lev"}), kErrorFileExists);
    EXPECT_EQ(textRow(3), "ERROR: FILE \"CASTLE.QX\" ALLREADY EXISTS !");
    // The person is also told how to go on with it; the screen keeps the DOS editor's text.
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"ERROR: FILE \"CASTLE.QX\" ALLREADY EXISTS !",
                                        "To go on editing it: qxeditor --continue CASTLE"}));
    EXPECT_EQ(textRow(4), "");
    EXPECT_EQ(machine->adapter.cursorStart, 6);
    EXPECT_EQ(machine->console.textAttribute, 0x07);
    EXPECT_EQ(test::readFile(dir / "Castle.qx"), "x");
}

TEST_F(StartUpTest, PausesOnTheClearedScreenBeforeTheTitle) {
    std::vector<uint64_t> waits;
    std::string rowOneDuringFirstWait = "unset";
    host.onTimePasses = [&](const Machine&, uint64_t elapsedNs) {
        // Only the first wait records the row, as later ones may come after the title is drawn.
        if (waits.empty()) {
            rowOneDuringFirstWait = textRow(1);
        }
        waits.push_back(elapsedNs);
    };
    EXPECT_EQ(startUp({}), kNoLevelNameExitCode);
    ASSERT_FALSE(waits.empty());
    EXPECT_EQ(waits.front(), 500'000'000u);
    EXPECT_EQ(rowOneDuringFirstWait, "");
}

TEST_F(StartUpTest, AnyKeyEndsTheHelpScreenAndTheTextScreenFadesOut) {
    EXPECT_EQ(startUp({"castle"}, "x"), std::nullopt);
    EXPECT_EQ(state.levelFileName, "CASTLE.QX");
    EXPECT_EQ(textRow(3), " FILE: CASTLE.QX");
    EXPECT_TRUE(host.messages.empty());
    EXPECT_NE(machine->adapter.cursorStart & 0x20, 0) << "the text cursor stays off";
    for (int color = 1; color < 256; ++color) {
        EXPECT_EQ(machine->adapter.dac[static_cast<size_t>(color)], DacColor{}) << color;
    }
    EXPECT_TRUE(machine->keyboard.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no file before the editing screen";
}

TEST_F(StartUpTest, AnExtendedKeyLeavesItsScanCodeForTheEditor) {
    // The braces make a string of two characters; a plain literal would end at the zero. The
    // start-up takes the zero and leaves 77 queued.
    EXPECT_EQ(startUp({"castle"}, std::string{'\0', 77}), std::nullopt);
    ASSERT_EQ(machine->keyboard.size(), 1u);
    EXPECT_EQ(machine->keyboard.pop(), 77);
}

}  // namespace
}  // namespace qx
