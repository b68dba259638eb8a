#include "dos/text_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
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

    std::vector<int32_t> readNumbers(const std::string& content, int count) {
        folder.write("numbers.txt", content);
        TextFile file(machine);
        file.assign("numbers.txt");
        file.reset();
        std::vector<int32_t> values;
        for (int i = 0; i < count; ++i) {
            values.push_back(file.readInt());
            file.skipLine();
        }
        file.close();
        return values;
    }

    test::TempFolder folder;
    test::TestHost host;
    Machine machine{host, {}, folder.path()};
};

TEST_F(TextFileTest, ReadsOneNumberPerLine) {
    struct Case {
        const char* content;
        std::vector<int32_t> expected;
    };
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
    for (const char* content : {"12abc\r\n", "abc\r\n", "-\r\n", "2147483648\r\n",
                                "-2147483649\r\n", "99999999999999999999\r\n", "1.5\r\n"}) {
        EXPECT_EQ(errorOf([&] { readNumbers(content, 1); }), kErrorInvalidNumericFormat) << content;
    }
    EXPECT_NE(host.messages.size(), 0u);
    // The screen shows the report; the person running the program also learns the file.
    EXPECT_EQ(host.messages.back(), "E:Runtime error 106 (invalid numeric format): numbers.txt");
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
        file.assign(name);
        EXPECT_EQ(errorOf([&] { file.rewrite(CreateMode::Replace); }), kErrorPathNotFound) << name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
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
    EXPECT_EQ(folder.read("SETUP.QX1"), std::string("-5\r\n\0ab\r\n", 9));
    EXPECT_FALSE(folder.exists("setup.qx1"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(TextFileTest, ReadOnlyFileIsRefusedWith5AndKept) {
    folder.write("setup.qx1", "1\r\n");
    std::filesystem::permissions(folder.path() / "setup.qx1", std::filesystem::perms::owner_read);
    TextFile file(machine);
    file.assign("setup.qx1");
    EXPECT_EQ(errorOf([&] { file.rewrite(CreateMode::Replace); }), kErrorAccessDenied);
    EXPECT_EQ(folder.read("setup.qx1"), "1\r\n");
}

TEST_F(TextFileTest, ExclusiveCreationNeverTruncates) {
    folder.write("castle.qx", "#1\r\n");
    TextFile file(machine);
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
    EXPECT_EQ(folder.read("setup.qx1"), "1\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(TextFileTest, FullDiskIsError101AndKeepsTheOldFile) {
    folder.write("setup.qx1", "1\r\n");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // In the child: a file-size limit stands in for a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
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
    file.assign("a.txt");
    EXPECT_EQ(errorOf([&] { file.writeInt(1); }), kErrorFileNotOpenForOutput);
    EXPECT_EQ(errorOf([&] { file.readInt(); }), kErrorFileNotOpenForInput);
    EXPECT_EQ(errorOf([&] { file.close(); }), kErrorFileNotOpen);
}

}  // namespace
}  // namespace qx
