// Runs the real qxeditor binary headless in a scratch folder, with a key script, and looks
// at the level file, the exit code, the messages and the screen snapshots it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/editor/editor_test_support.h"
#include "tests/support/program_run.h"

namespace qx {
namespace {

using test::levelText;
using test::readFile;
using test::TempFolder;

// The bytes of a string as strace shows them with -xx: "\x31\x35".
std::string fromStraceHex(std::string_view quoted) {
    std::string bytes;
    // A group is four characters, backslash, x and two hex digits, so i steps by four and the
    // digits start at i + 2: "\x31\x35" gives 0x31 and then 0x35, the text "15". A group cut short
    // at the end is dropped, since i + 3 must still lie inside the string.
    for (size_t i = 0; i + 3 < quoted.size(); i += 4) {
        bytes.push_back(
            static_cast<char>(std::stoi(std::string(quoted.substr(i + 2, 2)), nullptr, 16)));
    }
    return bytes;
}

// What each write() call handed to the operating system for the file named name, in order,
// from a trace of openat, write and close made by strace -xx.
std::string straceHex(const std::string& text) {
    // The inverse of fromStraceHex: "#1" becomes "\x23\x31". writesTo turns names into this form
    // because -xx prints file names in hex as well.
    std::string hex;
    for (char c : text) {
        // Backslash, x, two digits and the closing null fill exactly five bytes. The cast to
        // unsigned char below keeps it so: a negative char would be widened to eight hex digits
        // and cut off.
        char buffer[5];
        std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned char>(c));
        hex += buffer;
    }
    return hex;
}

// The writes to the file opened as name, or as the temporary file that takes that name once
// its first record is in it.
std::vector<std::string> writesTo(const std::string& trace, const std::string& name) {
    // Both names are searched for in the trace's own hex form, so the file names in the trace
    // never need decoding.
    const std::string hexName = straceHex(name);
    const std::string hexTemporary = straceHex(".qxtools-save-");
    std::vector<std::string> writes;
    std::istringstream lines(trace);
    std::string line;
    // Every descriptor open on the file (the editor's lock has one of its own), and the one
    // written to.
    std::set<std::string> fds;
    // Stays empty until the first matching write, so a close before that merely forgets its
    // descriptor and does not end the search.
    std::string written;
    while (std::getline(lines, line)) {
        // The first argument of the call: "5" from both "write(5, ..." and "close(5)". For openat
        // it is the folder argument, which goes unused; the new descriptor is taken from the
        // return value instead.
        const std::string fd =
            line.substr(line.find('(') + 1, line.find_first_of(",)") - line.find('(') - 1);
        // The quote after hexName makes the path end there, so a longer name that merely contains
        // it does not match, while a folder in front is allowed. The temporary name is matched
        // without a quote because more characters may follow its prefix.
        if (line.starts_with("openat(") && (line.find(hexName + "\"") != std::string::npos ||
                                            line.find(hexTemporary) != std::string::npos)) {
            // The number after the last "= " is the descriptor returned. A failed open puts "-1"
            // and its error text into the set, which no later write or close can match.
            fds.insert(line.substr(line.rfind("= ") + 2));
        } else if (line.starts_with("write(") && fds.contains(fd) &&
                   line.find(", \"") != std::string::npos) {
            // In hex form the data cannot contain a quote, so the next quote is the end of the
            // written bytes.
            size_t begin = line.find('"') + 1;
            writes.push_back(
                fromStraceHex(std::string_view(line).substr(begin, line.find('"', begin) - begin)));
            written = fd;
        } else if (line.starts_with("close(") && fds.contains(fd)) {
            // The level file is closed; the other files made the same way are snapshots.
            if (fd == written)
                break;
            // The system hands out closed numbers again, so a number left in the set would count
            // writes to some unrelated file.
            fds.erase(fd);
        }
    }
    return writes;
}

using RunResult = test::ProgramResult;

// GoogleTest builds a new fixture for each test, so tests start with empty folders of their own.
// Runs inside one test share them, which is why loops below either use a new level name or remove
// the level file before the next pass.
class QxeditorRunTest : public testing::Test {
  protected:
    // The picture must lie in the work folder before a run. Tests that want another background
    // remove it first.
    QxeditorRunTest() { test::installBackground(work.path()); }

    // Starts the program with these command-line words in the work folder, typing script;
    // with a launcher (a command and its words), the launcher runs the program.
    RunResult run(const std::vector<std::string>& words, const std::string& script,
                  const std::vector<std::string>& launcher = {}) {
        RunResult result =
            test::runHeadless("qxeditor", words, script, work.path(), aux.path(), launcher);
        // A non-fatal check, because the fatal ASSERT macros return without a value and cannot be
        // used in a function that returns a result.
        EXPECT_NE(result.exitCode, -1) << "could not run qxeditor";
        return result;
    }

    std::filesystem::path shot(const std::string& name) const { return aux / ("shots/" + name); }

    // Row 1 to 25 of a text snapshot's characters or attributes.
    std::string shotRow(const std::string& file, int row) const {
        std::istringstream lines(readFile(shot(file)));
        std::string line;
        // The row count is tested before getline, so row 3 reads three lines and stops with the
        // third still in line; the other order would read one line too many.
        for (int i = 0; i < row && std::getline(lines, line); ++i) {
        }
        return line;
    }

    // The files of the work folder besides the background picture.
    std::vector<std::string> levelFiles() const {
        // The folder is listed in no particular order, so tests compare the result with an empty
        // list or a single name. Adding a test with two level files would need sorting first.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(work.path())) {
            // Both spellings occur: the fixture's picture is lower case, and one test makes a
            // folder called EDBACK.PCX.
            if (entry.path().filename() != "edback.pcx" &&
                entry.path().filename() != "EDBACK.PCX") {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    std::string levelFile(const std::string& name) const { return readFile(work / name); }

    // The program's current folder, where level files appear. Snapshots and traces go to aux, so
    // that levelFiles sees nothing but what the editor made or a test put there.
    TempFolder work{"qxeditor-"};
    TempFolder aux{"qxeditor-"};
};

// The tests pair this row with 78 cells of attribute 4E; the last two columns keep 07.
constexpr const char* kTitleRow =
    "                     BLORVIK-ZAP  LEVEL-EDITOR  v1.0                          ";

std::string padded(std::string text) {
    // A snapshot row is compared at its full width of 80, so the blanks to the right of a text are
    // checked too. A longer text would be cut to 80.
    text.resize(80, ' ');
    return text;
}

// Attributes of a row: `count` cells of `attribute` from column 1, the rest `rest`.
std::string attributes(int count, const std::string& attribute, const std::string& rest) {
    // A cell takes two hex digits, so a row is 160 characters: attributes(24, "0F", "07") is "0F"
    // 24 times and then "07" 56 times.
    std::string row;
    for (int column = 0; column < 80; ++column) {
        row += column < count ? attribute : rest;
    }
    return row;
}

// Arrow steps depend on the mode. Placing bricks, Right goes from 15 to 25 and Down from 10 to 20;
// after "!" the three Rights and two Downs move by one, from 25, 20 to 28, 22. The key b keeps
// colour 1 and records kind 11, then 3 makes it 13.
TEST_F(QxeditorRunTest, RecordsBricksKindsAndAStartPositionInOrder) {
    const RunResult result =
        run({"level1"}, "<Enter><Space><Right><Space>b3<Down><Space>!<Right*3><Down*2><Space>eQ");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(levelFiles(), std::vector<std::string>{"LEVEL1.QX"});
    EXPECT_EQ(levelFile("LEVEL1.QX"), levelText({"#1", "15", "10", "25", "10", "#11", "#13", "25",
                                                 "20", "$1", "28", "22", "e"}));
    // The program ends back in text mode.
    EXPECT_TRUE(std::filesystem::exists(shot("end.txt")));
    // The last snapshot is saved as end.txt in text mode and as end.vga in graphics mode, so the
    // pair of checks tells which mode the program ended in.
    EXPECT_FALSE(std::filesystem::exists(shot("end.vga")));
}

// F6 types 0 then 64, the code of "@": the editor ignores it, in the editing loop and at
// the help screen (whose wait ends on the 0, leaving the 64 to the loop); only "@" typed as
// a character starts player two's position. Ctrl-Break leaves the file as written.
TEST_F(QxeditorRunTest, FunctionKeySixIsNotTheAtSign) {
    struct Case {
        const char* level;
        const char* script;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"f6loop", "<Enter><F6><Space><Break>", {"#1", "15", "10"}},
        {"f6help", "<F6><Space><Break>", {"#1", "15", "10"}},
        {"f6twice", "<Enter><F6><F6><Right><Space><Break>", {"#1", "25", "10"}},
        {"typed", "<Enter><F6>@<Space>n<Break>", {"#1", "$2", "15", "10", "n"}},
    };
    // The four level names differ because the runs share one folder, and a name that already has a
    // level file would be refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const RunResult result = run({c.level}, c.script);
        // Ctrl-Break ends with 255, whereas a level left by Q or Esc ends with 0.
        EXPECT_EQ(result.exitCode, 255) << result.err;
        std::string file = c.level;
        std::transform(file.begin(), file.end(), file.begin(), ::toupper);
        EXPECT_EQ(levelFile(file + ".QX"), levelText(c.lines));
    }
}

TEST_F(QxeditorRunTest, AStartPositionAtOnceGivesFiveLines) {
    const RunResult result = run({"castle"}, "<Enter>!<Space>nQ");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(levelFile("CASTLE.QX"), levelText({"#1", "$1", "15", "10", "n"}));
}

TEST_F(QxeditorRunTest, QBeforeAnyStartPositionIsRefusedAndTheEditorGoesOn) {
    // With no start position Q does nothing, so the script runs dry while the editor still waits
    // for a key, which also ends in 255.
    const RunResult refused = run({"castle"}, "<Enter>Q");
    EXPECT_EQ(refused.exitCode, 255) << "still editing when the keys ran out";
    EXPECT_EQ(levelFile("CASTLE.QX"), levelText({"#1"}));

    // Without this the second run would be refused, as the first one left its file behind.
    std::filesystem::remove(work / "CASTLE.QX");
    // Both cases of Q are tried, then PgDn, whose second code, 81, is also the code of "Q"; none
    // of them may end the editor here. The double quote then starts player two's position, as "@"
    // does in the test above.
    const RunResult later = run({"castle"}, "<Enter>Qq<PgDn>\"<Space>wQ");
    EXPECT_EQ(later.exitCode, 0) << later.err;
    EXPECT_EQ(levelFile("CASTLE.QX"), levelText({"#1", "$2", "15", "10", "w"}));
}

TEST_F(QxeditorRunTest, EscapeDeletesTheLevelFile) {
    // The level is complete, with bricks and a start position, so Esc is shown to delete even a
    // file that Q would have kept.
    const RunResult result = run({"castle"}, "<Enter><Space>b<Right><Space>!<Space>n<Esc>");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(levelFiles().empty());
    EXPECT_TRUE(std::filesystem::exists(work / "edback.pcx"));
    EXPECT_TRUE(std::filesystem::exists(shot("end.txt")));
}

TEST_F(QxeditorRunTest, HelpScreenShowsTheFileAndTheKeys) {
    // The drive, folders and extension of the argument are dropped and the rest is put in upper
    // case. The first Esc is used up by the help screen; the second leaves the editor.
    const RunResult result = run({"C:\\LEVELS\\Castle.lev"}, "<Shot help><Esc><Esc>");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> rows = {
        kTitleRow,
        "",
        " FILE: CASTLE.QX",
        "",
        " KEYS:",
        " A,B,C.........Select set of bricks",
        " 1-7...........Select brick color",
        " 0.............Black brick",
        " ARROW KEYS....Move position",
        " SHIFT + 1.....Set player one startposition",
        " SHIFT + 2.....Set player two startposition",
        " SPACE.........Place brick / startposition + direction (N,S,E,W)",
        " Q.............Exit and save",
        " ESC...........Exit without saving",
        "",
        " PRESS ENTER TO BEGIN...",
        "",
    };
    for (size_t row = 0; row < rows.size(); ++row) {
        EXPECT_EQ(shotRow("help.txt", static_cast<int>(row + 1)), padded(rows[row]))
            << "row " << row + 1;
    }
    EXPECT_EQ(shotRow("help.attr", 1), attributes(78, "4E", "07"));
    // Screen rows count from 1, hence rows[row - 1] below. The colour reaches exactly as far as
    // the text: row 5, " KEYS:", has six cells of 0F and then 74 of 07.
    const std::pair<int, std::string> colouredRows[] = {{3, "0F"},  {5, "0F"},  {6, "0E"},
                                                        {12, "0E"}, {14, "0E"}, {16, "0A"}};
    for (const auto& [row, attribute] : colouredRows) {
        EXPECT_EQ(shotRow("help.attr", row),
                  attributes(static_cast<int>(rows[row - 1].size()), attribute, "07"))
            << "row " << row;
    }
}

TEST_F(QxeditorRunTest, NoNameIsRefused) {
    const RunResult result = run({}, "");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(levelFiles().empty());
    EXPECT_EQ(shotRow("end.txt", 1), padded(kTitleRow));
    EXPECT_EQ(shotRow("end.txt", 2), padded(""));
    EXPECT_EQ(shotRow("end.txt", 3), padded(" NO FILE NAME SPECIFIED!"));
    EXPECT_EQ(shotRow("end.txt", 4), padded(""));
    EXPECT_EQ(shotRow("end.txt", 5), padded(" USE: QXEDITOR \"FILENAME\" "));
    EXPECT_EQ(shotRow("end.attr", 1), attributes(78, "4E", "07"));
    EXPECT_EQ(shotRow("end.attr", 3), attributes(24, "0F", "07"));
    EXPECT_EQ(shotRow("end.attr", 5), attributes(26, "0F", "07"));
    // Someone whose window has closed still reads why.
    EXPECT_NE((result.out + result.err).find("NO FILE NAME SPECIFIED!"), std::string::npos);
    EXPECT_NE((result.out + result.err).find("USE: QXEDITOR \"FILENAME\""), std::string::npos);
}

TEST_F(QxeditorRunTest, AnExistingLevelFileOfAnyCaseIsRefusedAndKept) {
    const std::string existing[] = {"CASTLE.QX", "castle.qx", "Castle.Qx"};
    // All three words lead to CASTLE.QX, so the nine pairs cover a name in any case against a file
    // in any case.
    const std::string words[] = {"castle", "CASTLE.TXT", "levels/Castle"};
    for (const std::string& name : existing) {
        for (const std::string& word : words) {
            SCOPED_TRACE(name + " and " + word);
            test::writeFile(work / name, "keep me\r\n");
            // No keys are typed: the refusal has to come before the editor waits for input.
            const RunResult result = run({word}, "");
            EXPECT_EQ(result.exitCode, 80);
            // A list with just this name also shows that no second file, differing only in case,
            // was made beside it.
            EXPECT_EQ(levelFiles(), std::vector<std::string>{name});
            EXPECT_EQ(levelFile(name), "keep me\r\n");
            // Spelled as the program prints it. The two trailing blanks count, because they are
            // coloured 0F like the rest of the message.
            const std::string message = "ERROR: FILE \"CASTLE.QX\" ALLREADY EXISTS !  ";
            EXPECT_EQ(shotRow("end.txt", 1), padded(kTitleRow));
            EXPECT_EQ(shotRow("end.txt", 3), padded(message));
            EXPECT_EQ(shotRow("end.attr", 3),
                      attributes(static_cast<int>(message.size()), "0F", "07"));
            EXPECT_NE((result.out + result.err).find("ERROR: FILE \"CASTLE.QX\" ALLREADY EXISTS"),
                      std::string::npos);
            EXPECT_NE(result.err.find("qxeditor --continue CASTLE\n"), std::string::npos)
                << result.err;
            std::filesystem::remove(work / name);
        }
    }
}

TEST_F(QxeditorRunTest, OtherLevelFilesDoNotStopANewOne) {
    // Neither a longer name with the same beginning nor the bare name without .QX may count as the
    // level's file.
    test::writeFile(work / "CASTLE2.QX", "other\r\n");
    test::writeFile(work / "CASTLE", "other\r\n");
    const RunResult result = run({"castle"}, "<Enter>!<Space>sQ");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(levelFile("CASTLE.QX"), levelText({"#1", "$1", "15", "10", "s"}));
    EXPECT_EQ(levelFile("CASTLE2.QX"), "other\r\n");
}

TEST_F(QxeditorRunTest, AnExtendedKeyAtTheHelpScreenActsOnceInTheEditor) {
    struct Case {
        std::string key;
        std::string x, y;
    };
    // An extended key sends 0 and then a second code. The 0 ends the help screen and the second
    // code reaches the editing loop, so Right already moves to 25. Up and Left leave 15, 10
    // unchanged.
    const Case cases[] = {{"<Right>", "25", "10"}, {"<Down>", "15", "20"}, {"<Up>", "15", "10"},
                          {"<Left>", "15", "10"},  {"<PgDn>", "15", "10"}, {"<F9>", "15", "10"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const RunResult result = run({"castle"}, c.key + "<Space>!<Space>nQ");
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // F9's second code is 67, the code of "C", so the editor selects the third set and records
        // kind 21, once.
        const std::string kind = c.key == "<F9>" ? "#21" : "";
        std::vector<std::string> lines = {"#1"};
        if (!kind.empty()) {
            lines.push_back(kind);
        }
        for (const std::string& line : {c.x, c.y, std::string("$1"), c.x, c.y, std::string("n")}) {
            lines.push_back(line);
        }
        EXPECT_EQ(levelFile("CASTLE.QX"), levelText(lines));
        std::filesystem::remove(work / "CASTLE.QX");
    }
}

TEST_F(QxeditorRunTest, WithoutABackgroundInTheFolderTheBuiltInOneIsShown) {
    const std::string script = "<Enter><Shot editing>!<Space>nQ";
    RunResult result = run({"first"}, script);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Read now, because the second run writes its snapshots under the same names.
    const std::string screen = readFile(shot("editing.vga"));
    const std::string colours = readFile(shot("editing.dac"));

    std::filesystem::remove(work / "edback.pcx");
    result = run({"second"}, script);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(levelFile("SECOND.QX"), levelText({"#1", "$1", "15", "10", "n"}));
    // Compared inside EXPECT_TRUE so that a failure does not print two whole binary screens.
    EXPECT_TRUE(readFile(shot("editing.vga")) == screen) << "the screen differs";
    EXPECT_EQ(readFile(shot("editing.dac")), colours);
}

TEST_F(QxeditorRunTest, ABackgroundThatCannotBeOpenedEndsBeforeAnyLevelFile) {
    std::filesystem::remove(work / "edback.pcx");
    // A folder with the picture's name is found but cannot be read as a file, which differs from
    // having no picture at all, where the built-in one is used.
    std::filesystem::create_directory(work / "EDBACK.PCX");
    const RunResult result = run({"castle"}, "<Enter><Space>");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(levelFiles().empty());
    EXPECT_NE(result.err.find("Unable to find file."), std::string::npos);
    // The display stays in graphics mode.
    EXPECT_TRUE(std::filesystem::exists(shot("end.vga")));
}

TEST_F(QxeditorRunTest, CtrlBreakKeepsEveryLineWrittenSoFar) {
    // The keys after the break must leave no trace, and the file may end in "$1", a start position
    // still without its coordinates.
    const RunResult result = run({"castle"}, "<Enter><Space><Right><Space>b!<Break><Space>n");
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(levelFile("CASTLE.QX"), levelText({"#1", "15", "10", "25", "10", "#11", "$1"}));
}

TEST_F(QxeditorRunTest, FoldersInTheNameNeverLeaveTheCurrentDirectory) {
    const std::string words[] = {"../escape", "/tmp/escape", "..\\escape", "sub/../../escape"};
    for (const std::string& word : words) {
        SCOPED_TRACE(word);
        const RunResult result = run({word}, "<Enter>!<Space>eQ");
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // All four words shrink to ESCAPE.QX in the work folder; the check of the parent folder
        // below covers the words that climb out with "..".
        EXPECT_EQ(levelFiles(), std::vector<std::string>{"ESCAPE.QX"});
        EXPECT_FALSE(std::filesystem::exists(work.path().parent_path() / "ESCAPE.QX"));
        std::filesystem::remove(work / "ESCAPE.QX");
    }
}

TEST_F(QxeditorRunTest, ANameDosCannotCreateEndsWithARuntimeErrorAfterTheHelpScreen) {
    const std::string words[] = {"\"castle\"", "A:.X", "a*b"};
    for (const std::string& word : words) {
        SCOPED_TRACE(word);
        const RunResult result = run({word}, "<Enter><Space>");
        EXPECT_NE(result.exitCode, 0);
        // Neither a normal end nor 255, which would mean that the editor had gone on and run out
        // of keys.
        EXPECT_NE(result.exitCode, 255);
        EXPECT_TRUE(levelFiles().empty());
        // The first letter is left out so that both "Runtime" and "runtime" match.
        EXPECT_NE(result.err.find("untime error"), std::string::npos) << result.err;
    }
}

TEST_F(QxeditorRunTest, ADeviceNameEndsWithRuntimeError5AfterTheHelpScreen) {
    // Device names are reserved in any case and with any extension, so "Com1.lev" and "AUX.QX"
    // fail just as "CON" does.
    for (const std::string word : {"CON", "nul", "Com1.lev", "LPT9", "clock$", "AUX.QX"}) {
        SCOPED_TRACE(word);
        const RunResult result = run({word}, "<Shot help><Enter><Space>");
        EXPECT_EQ(result.exitCode, 5);
        EXPECT_TRUE(levelFiles().empty());
        // The prompt in the snapshot shows that the help screen came up before the error.
        EXPECT_EQ(shotRow("help.txt", 16), padded(" PRESS ENTER TO BEGIN..."));
        EXPECT_NE(result.err.find("untime error 5"), std::string::npos) << result.err;
    }
}

// A kill between two writes of one record would leave a brick without its Y, or a start
// position without its direction: each record reaches the file in one write.
TEST_F(QxeditorRunTest, EachRecordReachesTheFileInOneWrite) {
    const std::string trace = (aux / "trace.txt").string();
    // The leak checker of a sanitizer build cannot run under a tracer.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    // The setting is added after the caller's own options, and a later option overrides an earlier
    // one: "halt_on_error=1" becomes "ASAN_OPTIONS=halt_on_error=1:detect_leaks=0".
    const std::string noLeakCheck =
        "ASAN_OPTIONS=" + std::string(sanitizerOptions ? sanitizerOptions : "") + ":detect_leaks=0";
    // By default strace shortens long strings, so -s 4096 keeps the data whole. -E sets the
    // variable for the traced program alone, and the trace goes to aux, outside the level folder.
    const RunResult result =
        run({"castle"}, "<Enter><Space><Right><Space>b!<Right*3><Down*2><Space>eQ",
            {"strace", "-qq", "-xx", "-s", "4096", "-e", "trace=openat,write,close", "-E",
             noLeakCheck, "-o", trace});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The start position's X and Y are held back until the direction key, then 28, 12 and e go out
    // together, while "$1" is written as soon as "!" is typed.
    EXPECT_EQ(writesTo(readFile(trace), "CASTLE.QX"),
              (std::vector<std::string>{"#1\r\n", "15\r\n10\r\n", "25\r\n10\r\n", "#11\r\n",
                                        "$1\r\n", "28\r\n12\r\ne\r\n"}));
}

TEST_F(QxeditorRunTest, ASecondLevelNameIsAUsageErrorAndNothingIsCreated) {
    // A single word with a blank in it is refused like two words, and "--" does not lift the limit
    // of one name.
    const std::vector<std::string> refused[] = {{"a", "b"}, {"a b"}, {"--", "a", "b"}};
    for (const auto& words : refused) {
        SCOPED_TRACE(::testing::PrintToString(words));
        const RunResult result = run(words, "<Enter>!<Space>nQ");
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(levelFiles().empty());
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_NE(result.err.find("usage: qxeditor"), std::string::npos) << result.err;
        // An empty name gives the snapshot folder itself; its absence shows that no screen was
        // ever started.
        EXPECT_FALSE(std::filesystem::exists(shot("")));
    }
}

TEST_F(QxeditorRunTest, HelpVersionAndUnknownOptionsEndBeforeTheEditorStarts) {
    struct Case {
        std::vector<std::string> words;
        int exitCode;
        std::string out;  // the start of stdout
        std::string err;  // the start of stderr
    };
    const Case cases[] = {
        {{"--help"},
         0,
         "Usage: qxeditor [--help] [--version] [--continue NAME] [--choose] [--open PATH] [--] "
         "NAME\n",
         ""},
        {{"castle", "--help"}, 0, "Usage: qxeditor", ""},
        {{"-h"},
         0,
         "Usage: qxeditor [--help] [--version] [--continue NAME] [--choose] [--open PATH] [--] "
         "NAME\n",
         ""},
        {{"castle", "-h"}, 0, "Usage: qxeditor", ""},
        {{"--version"}, 0, "qxeditor (qxtools) " QX_PROJECT_VERSION "\n", ""},
        {{"-x"}, 2, "", "qxeditor: unknown option \"-x\"; usage: qxeditor [--help]"},
        {{"castle", "--continu"}, 2, "", "qxeditor: unknown option \"--continu\""},
        {{"-"}, 2, "", "qxeditor: unknown option \"-\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const RunResult result = run(c.words, "<Enter>!<Space>nQ");
        EXPECT_EQ(result.exitCode, c.exitCode);
        // rfind with position 0 tries the start of the text alone, so this tests a prefix. An
        // empty expectation matches anything, which is why the two checks below demand an empty
        // stream in that case.
        EXPECT_EQ(result.out.rfind(c.out, 0), 0u) << result.out;
        EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << result.err;
        if (c.out.empty()) {
            EXPECT_EQ(result.out, "");
        }
        if (c.err.empty()) {
            EXPECT_EQ(result.err, "");
        }
        // Nothing else happens: no level file, and no screen at all.
        EXPECT_TRUE(levelFiles().empty());
        EXPECT_FALSE(std::filesystem::exists(shot("")));
    }
}

TEST_F(QxeditorRunTest, AfterTwoDashesAWordWithADashIsTheLevelName) {
    // Without the "--" the same word is rejected as an unknown option, as the test above shows.
    const RunResult result = run({"--", "-x"}, "<Enter>!<Space>nQ");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(levelFiles(), std::vector<std::string>{"-X.QX"});
    EXPECT_EQ(levelFile("-X.QX"), levelText({"#1", "$1", "15", "10", "n"}));
}

}  // namespace
}  // namespace qx
