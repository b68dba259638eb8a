/*
 * Checks the text file class against real files in a temporary folder, with the screen and
 * messages supplied by a test host. A run-time error surfaces as a thrown ProgramHalt, which
 * errorOf turns into an exit code to compare. Reading tests write raw bytes first and then go
 * through assign, reset, readInt, skipLine and close. Writing tests compare the folder's bytes
 * before and after close, because a replacement takes effect only there, while write-through
 * output must show after each line end.
 */
#include "dos/text_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <vector>

#include "dos/program_end.h"
#include "pc/machine.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace qx {
namespace {

class TextFileTest : public ::testing::Test {
  protected:
    // The exit code of a run-time error the operation ends with, or -1 when it returns.
    template <typename Operation>
    int errorOf(Operation operation) {
        try {
            operation();
        } catch (const ProgramHalt& halted) {
            return halted.exitCode;
        }
        return -1;
    }

    // Returns count values whatever the content holds, since reads past the end of the text give
    // 0. When a read halts, the exception leaves through here without reaching close, so callers
    // that expect an error wrap the call in errorOf.
    std::vector<int32_t> readNumbers(const std::string& content, int count) {
        folder.write("numbers.txt", content);
        return readNumbersFrom("numbers.txt", count);
    }

    std::vector<int32_t> readNumbersFrom(const std::string& name, int count) {
        TextFile file(machine);
        file.assign(name);
        file.reset();
        std::vector<int32_t> values;
        for (int i = 0; i < count; ++i) {
            // readInt stops behind the number and skipLine drops the rest of that line. For "12
            // 34\r\n56\r\n" the passes give 12, then 56, then 0 at the end of the text.
            values.push_back(file.readInt());
            file.skipLine();
        }
        file.close();
        return values;
    }

    test::TempFolder folder;
    test::TestHost host;
    // Declared last because members are initialised in declaration order and the machine is built
    // from both host and folder.
    Machine machine{host, {}, folder.path()};
};

TEST_F(TextFileTest, ReadsOneNumberPerLine) {
    struct Case {
        const char* content;
        std::vector<int32_t> expected;
    };
    // Three reads are made per case, so a shorter text also shows what comes after its end. In
    // "1\n2\n3\n" skipping the rest of the first line finds no CR LF and runs to the end, which
    // leaves 0 for the other two reads.
    const Case cases[] = {
        {"1\r\n2\r\n3\r\n", {1, 2, 3}},
        {"\r\n\r\n7\r\n\r\n8\r\n", {7, 8, 0}},  // blank lines are passed over
        {"12 34\r\n56\r\n", {12, 56, 0}},       // the rest of the line is skipped
        {"12\t34\r\n-5\r\n+6\r\n", {12, -5, 6}},
        {"1\n2\n3\n", {1, 0, 0}},            // LF alone ends no line
        {"4\r\n5\x1A\r\n6\r\n", {4, 5, 0}},  // Ctrl-Z ends the text
        {"", {0, 0, 0}},                     // empty file: zeros
        {"  \t 9", {9, 0, 0}},
        {"2147483647\r\n-2147483648\r\n", {2147483647, -2147483648, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readNumbers(c.content, 3), c.expected) << "content: " << c.content;
    }
}

TEST_F(TextFileTest, NonNumbersAreError106) {
    // 2147483648 and -2147483649 lie one step outside the 32-bit range whose ends the previous
    // test accepts. "1.5" has to stay last, as the message checks after the loop look at what it
    // left.
    for (const char* content : {"12abc\r\n", "abc\r\n", "-\r\n", "2147483648\r\n",
                                "-2147483649\r\n", "99999999999999999999\r\n", "1.5\r\n"}) {
        EXPECT_EQ(errorOf([&] { readNumbers(content, 1); }), kErrorInvalidNumericFormat) << content;
    }
    // An assertion, not an expectation: with fewer than two messages the unsigned size() - 2 below
    // would wrap round and index far outside the vector.
    ASSERT_GE(host.messages.size(), 2u);
    // The screen shows the report; the person running the program also learns the file, the
    // line and what it holds.
    EXPECT_EQ(host.messages[host.messages.size() - 2],
              "E:Runtime error 106 (invalid numeric format): numbers.txt");
    EXPECT_EQ(host.messages.back(), "E:numbers.txt:1: \"1.5\" is not a number");
}

TEST_F(TextFileTest, OpeningFindsNamesWhateverTheirCase) {
    folder.write("SETUP.QX1", "42\r\n");
    TextFile file(machine);
    file.assign("setup.qx1");
    file.reset();
    EXPECT_EQ(file.readInt(), 42);
    file.close();
}

TEST_F(TextFileTest, MissingFileIsError2) {
    TextFile file(machine);
    file.assign("setup.qx1");
    EXPECT_EQ(errorOf([&] { file.reset(); }), kErrorFileNotFound);
}

TEST_F(TextFileTest, NamesOutsideTheCurrentFolderAreRefused) {
    for (const char* name : {"../x.txt", "a/b.txt", "a\\b.txt", "c:x.txt", "", ".qx",
                             "\"castle\".qx", "toolongname.txt", "a.txtx"}) {
        TextFile file(machine);
        // assign stays outside errorOf here, so a bad name must pass it and be reported only when
        // the file is opened.
        file.assign(name);
        // The quoted name has exactly eight characters before its dot, quotes included, so its
        // length cannot be the reason for refusing it. "toolongname" has eleven, and "txtx" is one
        // more than the three an extension may have.
        EXPECT_EQ(errorOf([&] { file.rewrite(CreateMode::Replace); }), kErrorPathNotFound) << name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// Under DOS these names are devices in every folder, with any extension: a file of such a
// name can never be made, nor opened by the game.
TEST_F(TextFileTest, DeviceNamesAreRefusedWith5WhenAFileIsCreated) {
    for (const char* name : {"CON", "con.qx", "Nul.Txt", "PRN.QX1", "aux", "COM1.QX", "com9",
                             "LPT1", "lpt9.x", "CLOCK$", "clock$.qx", "CON."}) {
        for (CreateMode mode : {CreateMode::Replace, CreateMode::Exclusive}) {
            TextFile file(machine);
            file.assign(name);
            EXPECT_EQ(errorOf([&] { file.rewrite(mode, true); }), kErrorAccessDenied) << name;
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    // Names that only look like devices are files.
    for (const char* name : {"CONS.QX", "NULL", "COM0.QX", "COM10", "LPT", "CLOCK.QX", "PRN1"}) {
        TextFile file(machine);
        file.assign(name);
        file.rewrite(CreateMode::Exclusive);
        file.close();
        EXPECT_TRUE(folder.exists(name)) << name;
    }
}

// Files that are no ordinary files: a pipe would wait for a writer, a device may never end.
TEST_F(TextFileTest, OnlyOrdinaryFilesAreReadOthersAreError5) {
    ASSERT_EQ(mkfifo((folder / "pipe.qx1").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder / "zero.qx1");
    std::filesystem::create_symlink("/dev/null", folder / "null.qx1");
    std::filesystem::create_directory(folder / "dir.qx1");
    folder.write("target.txt", "7\r\n");
    std::filesystem::create_symlink("target.txt", folder / "link.qx1");
    // SIGALRM ends the process by default, so a hang turns into a failed run after 20 seconds.
    alarm(20);  // a read that waits or never ends fails here
    for (const char* name : {"pipe.qx1", "zero.qx1", "null.qx1", "dir.qx1"}) {
        TextFile file(machine);
        file.assign(name);
        EXPECT_EQ(errorOf([&] { file.reset(); }), kErrorAccessDenied) << name;
    }
    // Cancels the pending alarm, which would otherwise kill whichever test is running when it goes
    // off.
    alarm(0);
    // The link leads to an ordinary file and is read, so what counts is the target and not the
    // link itself.
    EXPECT_EQ(readNumbersFrom("link.qx1", 1), std::vector<int32_t>{7});
}

// Reading takes at most kTextFileReadLimit bytes: what lies within is read by the rules, and
// a read that needs more is a read error.
TEST_F(TextFileTest, ReadingStopsAtTheLimit) {
    const size_t limit = TextFile::kTextFileReadLimit;
    // Three bytes for "5\r\n", limit - 6 spaces and three bytes for "6\r\n" make exactly limit
    // bytes, so a following "7" begins at the first byte that may not be read.
    std::string withinLimit = "5\r\n" + std::string(limit - 6, ' ') + "6\r\n";
    ASSERT_EQ(withinLimit.size(), limit);
    EXPECT_EQ(readNumbers(withinLimit + "7\r\n", 2), (std::vector<int32_t>{5, 6}));
    // The last line's rest may be longer: nothing more is needed from it.
    EXPECT_EQ(readNumbers("1\r\n2 " + std::string(limit, 'x'), 2), (std::vector<int32_t>{1, 2}));
    // The same content as in the two-number read above: only the third read needs bytes beyond the
    // limit.
    EXPECT_EQ(errorOf([&] { readNumbers(withinLimit + "7\r\n", 3); }), kErrorDiskRead);
    // Line feeds alone end no line and hold no number, so the search for one runs into the limit
    // before it gets to the "1".
    EXPECT_EQ(errorOf([&] { readNumbers(std::string(limit + 10, '\n') + "1\r\n", 1); }),
              kErrorDiskRead);
    // The "1" is the last byte within the limit and the "2" the first beyond it. The read must
    // fail here, since returning 1 would pass off half a number as the whole.
    EXPECT_EQ(errorOf([&] { readNumbers(std::string(limit - 1, ' ') + "12\r\n", 1); }),
              kErrorDiskRead);
}

TEST_F(TextFileTest, WritesCrLfLinesAndReplacesKeepingTheSpelling) {
    folder.write("SETUP.QX1", "old contents");
    TextFile file(machine);
    file.assign("setup.qx1");
    file.rewrite(CreateMode::Replace);
    file.writeInt(-5);
    file.writeLineEnd();
    file.writeChar(0);
    file.writeText("ab");
    file.writeLineEnd();
    EXPECT_EQ(folder.read("SETUP.QX1"), "old contents");  // nothing replaced before close
    file.close();
    // The length is given because the text holds a zero byte, at which a plain C string would end:
    // 2 + 2 + 1 + 2 + 2 = 9 bytes.
    EXPECT_EQ(folder.read("SETUP.QX1"), std::string("-5\r\n\0ab\r\n", 9));
    EXPECT_FALSE(folder.exists("setup.qx1"));
    // Exactly one entry means that the replacement left no second file behind, neither a working
    // copy nor one in the other spelling.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(TextFileTest, ReadOnlyFileIsRefusedWith5AndKept) {
    folder.write("setup.qx1", "1\r\n");
    std::filesystem::permissions(folder.path() / "setup.qx1", std::filesystem::perms::owner_read);
    TextFile file(machine);
    file.assign("setup.qx1");
    // The refusal has to come from rewrite itself. Renaming a new file over a read-only one needs
    // only a writable folder on POSIX systems, so the file's own permission must be looked at.
    EXPECT_EQ(errorOf([&] { file.rewrite(CreateMode::Replace); }), kErrorAccessDenied);
    EXPECT_EQ(folder.read("setup.qx1"), "1\r\n");
}

TEST_F(TextFileTest, ExclusiveCreationNeverTruncates) {
    folder.write("castle.qx", "#1\r\n");
    TextFile file(machine);
    // The other spelling is deliberate: an existing file blocks exclusive creation whatever the
    // case of its name.
    file.assign("CASTLE.QX");
    EXPECT_EQ(errorOf([&] { file.rewrite(CreateMode::Exclusive, true); }), kErrorFileExists);
    EXPECT_EQ(folder.read("castle.qx"), "#1\r\n");
}

TEST_F(TextFileTest, WriteThroughLinesReachTheDiskAtOnce) {
    TextFile file(machine);
    file.assign("LEVEL1.QX");
    file.rewrite(CreateMode::Exclusive, true);
    file.writeText("#1");
    file.writeLineEnd();
    file.writeInt(15);
    // The 15 has been written but its line is not ended, so it must not show yet: output goes to
    // disk by whole lines.
    EXPECT_EQ(folder.read("LEVEL1.QX"), "#1\r\n");
    file.writeLineEnd();
    EXPECT_EQ(folder.read("LEVEL1.QX"), "#1\r\n15\r\n");
}

TEST_F(TextFileTest, AnUnfinishedReplacementLeavesTheOldFile) {
    folder.write("setup.qx1", "1\r\n");
    {
        TextFile file(machine);
        file.assign("setup.qx1");
        file.rewrite(CreateMode::Replace);
        file.writeInt(2);
        file.writeLineEnd();
        // The program ends here without closing (halt, Ctrl-Break).
    }
    // Leaving the block destroyed the TextFile without close, which must discard the new contents
    // instead of putting them in place.
    EXPECT_EQ(folder.read("setup.qx1"), "1\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(TextFileTest, FullDiskIsError101AndKeepsTheOldFile) {
    folder.write("setup.qx1", "1\r\n");
    // The limit is set in a child process because it applies to the whole process, and a lowered
    // hard limit cannot be raised again without privileges.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // In the child: a file-size limit stands in for a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write beyond 100 bytes fails with an error instead of killing
        // the child. The 1000 characters below exceed that, and the error may surface at any step
        // up to close, so the whole sequence is inside errorOf.
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        int code = errorOf([&] {
            TextFile file(machine);
            file.assign("setup.qx1");
            file.rewrite(CreateMode::Replace);
            file.writeText(std::string(1000, '9'));
            file.writeLineEnd();
            file.close();
        });
        // _exit runs no destructors or exit handlers, so the child does not tear down the fixture
        // it shares with its parent. Only the low eight bits arrive: 101 fits, and a -1 for no
        // error would arrive as 255.
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kErrorDiskWrite);
    EXPECT_EQ(folder.read("setup.qx1"), "1\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(TextFileTest, OperationsOnAFileInTheWrongStateFail) {
    TextFile file(machine);
    EXPECT_EQ(errorOf([&] { file.reset(); }), kErrorFileNotAssigned);
    // From here the file has a name but is not open, so each operation reports its own missing
    // state instead of the missing name.
    file.assign("a.txt");
    EXPECT_EQ(errorOf([&] { file.writeInt(1); }), kErrorFileNotOpenForOutput);
    EXPECT_EQ(errorOf([&] { file.readInt(); }), kErrorFileNotOpenForInput);
    EXPECT_EQ(errorOf([&] { file.close(); }), kErrorFileNotOpen);
}

}  // namespace
}  // namespace qx
