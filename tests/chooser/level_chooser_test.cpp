// qxeditor --choose, run headless as a person would use it: moving between folders,
// choosing a level or typing a new name, leaving, and the folder it starts in.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/chooser/chooser_test_support.h"

namespace qx {
namespace {

namespace fs = std::filesystem;
using test::levelText;
using test::readFile;
using test::writeFile;

const std::string kCastle = levelText({"#1", "$1", "15", "10", "n", "#11", "25", "10"});

class LevelChooserTest : public testing::Test, public test::ChooserRun {
  protected:
    LevelChooserTest() {
        fs::create_directories(game / "levels");
        fs::create_directories(game / "empty");
        writeFile(game / "castle.qx", kCastle);
        writeFile(game / "levels" / "Inner.QX", levelText({"#1", "#5", "15", "10", "25", "10"}));
        for (const fs::path& folder : {game, game / "levels", game / "empty"})
            chmod(folder.c_str(), 0777);
    }

    test::ProgramResult choose(const std::string& script, const fs::path& folder,
                               bool asAnotherUser = false) {
        test::ProgramResult result = run("qxeditor", {"--choose"}, script, folder, asAnotherUser);
        EXPECT_NE(result.exitCode, -1) << "qxeditor did not run";
        return result;
    }

    std::string remembered() const { return readFile(config / "qxtools" / "chooser.ini"); }

    const fs::path game = root / "game";
};

TEST_F(LevelChooserTest, MovesIntoAFolderAndBackUp) {
    const test::ProgramResult result =
        choose("<Shot top><Up><Enter><Shot levels><Up><Enter><Shot back><Esc>", game);
    EXPECT_EQ(result.exitCode, 0) << result.err;

    EXPECT_EQ(folderShown("top"), game.string());
    EXPECT_EQ(listed("top"), (std::vector<std::string>{"..", "empty", "levels", "CASTLE.QX"}));
    EXPECT_EQ(selected("top"), "CASTLE.QX");
    // Bricks, then the players whose start positions the level has.
    EXPECT_EQ(entryInfo("top", "CASTLE.QX"), "1 1");
    EXPECT_EQ(entryInfo("top", "levels"), "<FOLDER>");

    EXPECT_EQ(folderShown("levels"), (game / "levels").string());
    EXPECT_EQ(listed("levels"), (std::vector<std::string>{"..", "INNER.QX"}));
    EXPECT_EQ(selected("levels"), "INNER.QX");
    EXPECT_EQ(entryInfo("levels", "INNER.QX"), "2 -");

    // Back above, the folder just left is selected.
    EXPECT_EQ(folderShown("back"), game.string());
    EXPECT_EQ(selected("back"), "levels");

    EXPECT_EQ(shotRow("top", 1).find("CHOOSE A LEVEL") != std::string::npos, true);
    EXPECT_FALSE(fs::exists(config / "qxtools" / "chooser.ini"));
}

// The chosen folder becomes the run's current folder, and the level goes on exactly as
// with --continue there: the same help screen, editing screen and file.
TEST_F(LevelChooserTest, AChosenLevelContinuesAsWithContinue) {
    const std::string session = "<Enter><Shot editing><Right><Down><Space>Q";
    fs::copy(game, root / "copy", fs::copy_options::recursive);
    const test::ProgramResult continued =
        run("qxeditor", {"--continue", "castle"}, "<Shot help>" + session, root / "copy");
    ASSERT_EQ(continued.exitCode, 0) << continued.err;
    const std::string files[] = {"help.txt", "help.attr", "help.dac", "editing.vga", "editing.dac"};
    std::vector<std::string> expected;
    for (const std::string& file : files)
        expected.push_back(shot(file));
    const std::string expectedLevel = readFile(root / "copy" / "castle.qx");
    fs::remove_all(root / "copy");

    // From the folder above: down to "game", into it, ENTER on its first level.
    const test::ProgramResult chosen =
        choose("<Shot above><Down><Enter><Enter><Shot help>" + session, root.path());
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
    EXPECT_EQ(selected("above"), "..");
    for (size_t i = 0; i < std::size(files); ++i)
        EXPECT_EQ(shot(files[i]), expected[i]) << files[i];
    EXPECT_EQ(readFile(game / "castle.qx"), expectedLevel);
    EXPECT_NE(expectedLevel, kCastle);
    EXPECT_EQ(shotRow("help", 3).find(" FILE: CASTLE.QX (CONTINUED)"), 0u);
    EXPECT_EQ(test::folderContents(root.path()),
              (std::vector<std::string>{"game", "game/castle.qx", "game/empty", "game/levels",
                                        "game/levels/Inner.QX"}));
}

// Letters and digits typed go into the name field whatever is selected; ENTER opens that
// name: a new level, or the existing level of that name, continued.
TEST_F(LevelChooserTest, ATypedNameStartsOrContinuesThatLevel) {
    struct Case {
        std::string typed;
        std::string field;  // as the name field of 8 columns shows it
        std::string file;
        std::string helpFileLine;
    };
    const Case cases[] = {
        {"new", "NEW_    ", "NEW.QX", " FILE: NEW.QX"},
        {"nex<Bksp>w", "NEW_    ", "NEW.QX", " FILE: NEW.QX"},
        {"Level-2", "LEVEL-2_", "LEVEL-2.QX", " FILE: LEVEL-2.QX"},
        {"verylongname", "VERYLONG", "VERYLONG.QX", " FILE: VERYLONG.QX"},
        {"a.b c!<Up>d", "ABCD_   ", "ABCD.QX", " FILE: ABCD.QX"},
        {"CASTLE", "CASTLE_ ", "castle.qx", " FILE: CASTLE.QX (CONTINUED)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const test::ProgramResult result =
            choose(c.typed + "<Shot typed><Enter><Shot help><Enter>!<Space>nQ", game);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const std::string fieldRow = shotRow("typed", 19);
        const size_t field = fieldRow.find("NEW LEVEL: ");
        ASSERT_NE(field, std::string::npos) << fieldRow;
        EXPECT_EQ(fieldRow.substr(field + 11, 11), c.field + ".QX");
        EXPECT_EQ(shotRow("help", 3).substr(0, c.helpFileLine.size() + 1), c.helpFileLine + " ");
        if (c.file == "castle.qx") {
            // The cursor stands where the level's last brick went, as with --continue.
            EXPECT_EQ(readFile(game / c.file), kCastle + levelText({"$1", "25", "10", "n"}));
            writeFile(game / c.file, kCastle);
        } else {
            EXPECT_EQ(readFile(game / c.file), levelText({"#1", "$1", "15", "10", "n"}));
            fs::remove(game / c.file);
        }
    }
}

// A folder longer than the list scrolls with the selection, with marks for what lies above
// and below; PgDn, PgUp, Home and End move by a page and to the ends.
TEST_F(LevelChooserTest, ALongFolderScrollsWithTheSelection) {
    for (int i = 1; i <= 25; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "L%02d.qx", i);
        writeFile(game / "levels" / name, kCastle);
    }
    const test::ProgramResult result = choose(
        "<Shot first><Down*12><Shot down><PgDn><Shot page><End><Shot last><PgUp><Home><Shot home>"
        "<Esc>",
        game / "levels");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // "..", INNER.QX, then L01.QX to L25.QX.
    EXPECT_EQ(selected("first"), "INNER.QX");
    EXPECT_EQ(listed("first").front(), "..");
    EXPECT_EQ(listed("first").back(), "L08.QX");
    EXPECT_FALSE(moreAbove("first"));
    EXPECT_TRUE(moreBelow("first"));
    EXPECT_EQ(selected("down"), "L12.QX");
    EXPECT_EQ(listed("down").front(), "L03.QX");
    EXPECT_EQ(listed("down").back(), "L12.QX");
    EXPECT_TRUE(moreAbove("down"));
    EXPECT_TRUE(moreBelow("down"));
    EXPECT_EQ(selected("page"), "L22.QX");
    EXPECT_EQ(selected("last"), "L25.QX");
    EXPECT_EQ(listed("last").back(), "L25.QX");
    EXPECT_TRUE(moreAbove("last"));
    EXPECT_FALSE(moreBelow("last"));
    EXPECT_EQ(selected("home"), "..");
    EXPECT_EQ(listed("home").size(), test::kChooserRows);
}

TEST_F(LevelChooserTest, EscapeLeavesWithNothingMade) {
    for (const std::string script : {"<Esc>", "new<Esc>", "<Up><Enter><Esc>"}) {
        SCOPED_TRACE(script);
        const test::ProgramResult result = choose(script, game);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(test::folderContents(game),
                  (std::vector<std::string>{"castle.qx", "empty", "levels", "levels/Inner.QX"}));
        EXPECT_EQ(readFile(game / "castle.qx"), kCastle);
        EXPECT_FALSE(fs::exists(config / "qxtools"));
        // The screen is left empty, in the colours of a console.
        EXPECT_EQ(shotRow("end", 1), std::string(80, ' '));
        EXPECT_EQ(test::ChooserRun::shot("end.attr").substr(0, 2), "07");
    }
}

TEST_F(LevelChooserTest, AFolderWithoutLevelsStartsOnTheWayUp) {
    const test::ProgramResult result = choose("<Shot empty><Enter><Shot up><Esc>", game / "empty");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(listed("empty"), std::vector<std::string>{".."});
    EXPECT_EQ(selected("empty"), "..");
    EXPECT_EQ(message("empty"), "NO LEVELS HERE: TYPE A NAME TO MAKE A NEW ONE");
    EXPECT_EQ(folderShown("up"), game.string());
    EXPECT_EQ(selected("up"), "empty");
}

TEST_F(LevelChooserTest, AFolderThatCannotBeReadOffersOnlyTheWayUp) {
    fs::create_directory(game / "locked");
    writeFile(game / "locked" / "hidden.qx", kCastle);
    chmod((game / "locked").c_str(), 0);
    const test::ProgramResult result =
        choose("<Up><Enter><Shot locked><Enter><Shot back><Esc>", game, true);
    chmod((game / "locked").c_str(), 0755);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(folderShown("locked"), (game / "locked").string());
    EXPECT_EQ(listed("locked"), std::vector<std::string>{".."});
    EXPECT_EQ(message("locked"), "THIS FOLDER CANNOT BE READ");
    EXPECT_EQ(selected("back"), "locked");
}

// Every file that looks like a level is listed: named .qx in any case, or beginning with
// the line "#1"; those the game cannot take by their names are marked so, and ENTER on one
// says why rather than opening it.
TEST_F(LevelChooserTest, EveryLevelFileIsListedAndThoseTheGameCannotTakeAreMarked) {
    const fs::path names = root / "names";
    fs::create_directories(names);
    chmod(names.c_str(), 0777);
    const struct {
        std::string file;
        std::string shown;
        std::string info;
        std::string advice;
    } cases[] = {
        {"castle.qx", "CASTLE.QX", "1 1", ""},
        {"château.QX", "château.QX", "NAME NOT A-Z 0-9",
         "THE GAME READS ONLY A-Z AND 0-9: RENAME IT TO 8 LETTERS OR DIGITS"},
        {"LEVEL0001.QX", "LEVEL0001.QX", "NAME TOO LONG",
         "NAME TOO LONG FOR THE GAME: RENAME IT TO 8 LETTERS OR DIGITS"},
        {"my big castle.qx", "my big castle.qx", "NAME TOO LONG",
         "NAME TOO LONG FOR THE GAME: RENAME IT TO 8 LETTERS OR DIGITS"},
        {"old castle", "old castle", "NOT NAMED .QX",
         "NOT NAMED .QX: RENAME IT TO 8 LETTERS OR DIGITS AND .QX"},
    };
    std::string script = "<Shot listed><Home>";
    for (size_t i = 0; i < std::size(cases); ++i) {
        writeFile(names / cases[i].file, kCastle);
        script += "<Down>";
        if (!cases[i].advice.empty())
            script += "<Enter><Shot entered" + std::to_string(i) + ">";
    }
    writeFile(names / "notes.txt", "not a level\r\n");
    const test::ProgramResult result = choose(script + "<Esc>", names);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> expected = {".."};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].file);
        expected.push_back(cases[i].shown);
        EXPECT_EQ(entryInfo("listed", cases[i].shown), cases[i].info);
        const std::string shot = "entered" + std::to_string(i);
        if (cases[i].advice.empty())
            continue;
        EXPECT_EQ(selected(shot), cases[i].shown);
        EXPECT_EQ(message(shot), cases[i].advice);
    }
    EXPECT_EQ(listed("listed"), expected);
}

// What cannot be done is told before anything starts, and the chooser stays open: no new
// level in a folder that cannot be written, no adding to a read-only level.
TEST_F(LevelChooserTest, AFolderOrALevelThatCannotBeWrittenIsToldAtOnce) {
    const fs::path locked = root / "locked";
    fs::create_directories(locked);
    writeFile(locked / "castle.qx", kCastle);
    writeFile(locked / "ro.qx", kCastle);
    chmod((locked / "ro.qx").c_str(), 0444);
    chmod((locked / "castle.qx").c_str(), 0666);
    chmod(locked.c_str(), 0555);
    const test::ProgramResult result = choose(
        "<Shot listed><Down><Enter><Shot readOnly>NEW<Enter><Shot newName><Esc>", locked, true);
    chmod(locked.c_str(), 0777);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(shotRow("listed", 6).find("THIS FOLDER CANNOT BE WRITTEN"), std::string::npos);
    EXPECT_EQ(entryInfo("listed", "CASTLE.QX"), "1 1");
    EXPECT_EQ(entryInfo("listed", "RO.QX"), "READ-ONLY");
    EXPECT_EQ(message("readOnly"), "RO.QX IS READ-ONLY: THE EDITOR CANNOT ADD TO IT");
    EXPECT_EQ(message("newName"), "THIS FOLDER CANNOT BE WRITTEN: NO NEW LEVEL CAN BE MADE HERE");
    EXPECT_EQ(test::folderContents(locked), (std::vector<std::string>{"castle.qx", "ro.qx"}));

    // Started with the name, the editor refuses it as early: before its help screen.
    chmod(locked.c_str(), 0555);
    const test::ProgramResult named = run("qxeditor", {"NEW"}, "", locked, true);
    chmod(locked.c_str(), 0777);
    EXPECT_EQ(named.exitCode, 5) << named.err;
    EXPECT_NE(named.err.find("ERROR: FILE \"NEW.QX\" CANNOT BE MADE HERE !"), std::string::npos)
        << named.err;
    EXPECT_EQ(named.err.find("key script exhausted"), std::string::npos) << named.err;
}

// A relative QX_SHOTS is the folder of the folder the run was started in, however far the
// chooser takes the run.
TEST_F(LevelChooserTest, ARelativeShotsFolderStaysWhereTheRunStarted) {
    writeFile(aux / "keys.txt", "<Down><Enter><Shot chosen><Enter><Shot help><Esc>");
    const test::ProgramResult result =
        test::runProgram("qxeditor", {"--choose"}, root.path(), aux.path(),
                         {"QX_VIDEO=headless", "QX_KEYS=" + (aux / "keys.txt").string(),
                          "QX_SHOTS=shots", "XDG_CONFIG_HOME=" + config.path().string()});
    EXPECT_EQ(result.err.find("not written"), std::string::npos) << result.err;
    EXPECT_NE(result.exitCode, 254) << result.err;
    for (const char* shot : {"chosen.txt", "help.txt", "end.png"})
        EXPECT_TRUE(fs::exists(root / "shots" / shot)) << shot;
    EXPECT_FALSE(fs::exists(game / "shots"));
}

TEST_F(LevelChooserTest, TheKeyBarNamesEveryKeyThatMoves) {
    choose("<Shot keys><Esc>", game);
    for (const char* key : {"PGUP", "PGDN", "HOME", "END", "ENTER", "ESC"})
        EXPECT_NE(shotRow("keys", 25).find(key), std::string::npos) << key;
}

TEST_F(LevelChooserTest, ADamagedLevelIsNotContinued) {
    writeFile(game / "broken.qx", "#1\r\nxx\r\n");
    const test::ProgramResult result = choose("<Shot listed><Enter><Shot refused><Esc>", game);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(entryInfo("listed", "BROKEN.QX"), "DAMAGED AT LINE 2");
    // The reader's first problem, on the message line while the level is selected.
    EXPECT_EQ(message("listed"), "LINE 2: NOT A LINE OF A LEVEL FILE: \"xx\"");
    EXPECT_EQ(selected("refused"), "BROKEN.QX");
    EXPECT_EQ(message("refused"), "BROKEN.QX CANNOT BE CONTINUED: LINE 2 IS DAMAGED");
    EXPECT_EQ(readFile(game / "broken.qx"), "#1\r\nxx\r\n");
}

// The chooser starts in the folder it last ended in, wherever it is started; without one
// (or when that folder has gone), in the current folder.
// A folder of 10,000 levels is read once for its list, and each level is opened once, by
// the name it was listed under; what the levels hold is filled in for the rows shown.
TEST_F(LevelChooserTest, TenThousandLevelsComeFromOneReadingOfTheFolder) {
    const fs::path many = root / "many";
    fs::create_directories(many);
    chmod(many.c_str(), 0777);
    for (int i = 1; i <= 10'000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "L%07d.QX", i);
        std::vector<std::string> lines = {"#1"};
        for (int brick = 0; brick < i % 7; ++brick)
            lines.insert(lines.end(), {"15", "10"});
        lines.insert(lines.end(), {"$2", "25", "10", "w"});
        writeFile(many / name, levelText(lines));
    }
    const fs::path trace = aux / "trace.txt";
    const test::ProgramResult result =
        run("qxeditor", {"--choose"}, "<Shot first><End><Shot last><Esc>", many, false,
            // The sanitizer build's leak check cannot run under strace.
            {"env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-o", trace.string(), "-e",
             "trace=openat"});
    ASSERT_EQ(result.exitCode, 0) << result.err;

    EXPECT_EQ(entryInfo("first", "L0000001.QX"), "1 2");
    EXPECT_EQ(entryInfo("first", "L0000006.QX"), "6 2");
    EXPECT_EQ(entryInfo("last", "L0010000.QX"), "4 2");
    EXPECT_EQ(selected("last"), "L0010000.QX");

    std::istringstream lines(readFile(trace));
    int folderReads = 0;
    std::map<std::string, int> levelOpens;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"" + many.string() + "\"") != std::string::npos &&
            line.find("O_DIRECTORY") != std::string::npos)
            ++folderReads;
        const size_t at = line.find("\"" + (many / "L").string());
        if (at != std::string::npos)
            ++levelOpens[line.substr(at, line.find('"', at + 1) - at)];
    }
    EXPECT_EQ(folderReads, 1);
    EXPECT_EQ(levelOpens.size(), 10'000u);
    EXPECT_TRUE(std::all_of(levelOpens.begin(), levelOpens.end(),
                            [](const auto& opens) { return opens.second == 1; }));
}

TEST_F(LevelChooserTest, StartsInTheFolderLastChosen) {
    EXPECT_EQ(choose("<Up><Enter>new<Enter><Esc><Esc>", game).exitCode, 0);
    EXPECT_EQ(remembered(),
              "# The folder the level and setup choosers of qxtools last ended in.\n"
              "folder = " +
                  (game / "levels").string() + "\n");

    EXPECT_EQ(choose("<Shot start><Esc>", aux.path()).exitCode, 0);
    EXPECT_EQ(folderShown("start"), (game / "levels").string());

    fs::remove_all(game / "levels");
    EXPECT_EQ(choose("<Shot start><Esc>", aux.path()).exitCode, 0);
    EXPECT_EQ(folderShown("start"), aux.path().string());
}

}  // namespace
}  // namespace qx
