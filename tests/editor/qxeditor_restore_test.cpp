// ESC gives a continued level back exactly the bytes it had, also after undo cut into its
// old records, when the disk is full or a file-size limit stands below the level's size:
// the real editor, headless under prlimit and in a tmux pane on a small full tmpfs (with
// its built-in background, which takes no room there).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/editor/editor_test_support.h"
#include "tests/hosts/terminal/tmux_session.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

namespace qx {
namespace {

using test::readFile;
using test::TempFolder;
using test::TmuxSession;
using test::writeFile;

const std::string kBin = QX_BIN_DIR;

// A level of bricks and a start position, at least `length` bytes long: its last three
// records (the position, its head, the last brick) are 23 bytes.
std::string levelOf(size_t length) {
    std::string level = "#1\r\n";
    const std::string start = "$1\r\n45\r\n50\r\ne\r\n";
    for (int i = 0; level.size() + start.size() < length; ++i)
        level += "15\r\n" + std::to_string(10 + 10 * (i % 17)) + "\r\n";
    return level + start;
}

// The folder's entries besides the level and the background: no kept copy or temporary
// file stays once the editor has put the level back.
std::vector<std::string> leftovers(const TempFolder& folder) {
    std::vector<std::string> names;
    for (const std::string& name : folder.entries()) {
        if (name != "LVL.QX" && name != "edback.pcx" && name != "filler")
            names.push_back(name);
    }
    return names;
}

// Under a file-size limit just below the level's size (and far above every message the
// editor writes to its standard error file), nothing can be written past the limit: undo
// into the old records is refused, saying why, and ESC leaves the level as it was.
TEST(RestoreTest, AFileSizeLimitBelowTheLevelLeavesItsBytes) {
    TempFolder folder;
    TempFolder aux;
    test::installBackground(folder.path());
    const std::string level = levelOf(1000);
    writeFile(folder / "LVL.QX", level);
    struct Case {
        std::string keys;
        int exitCode;
    };
    const Case cases[] = {
        {"<Enter><Bksp*3><Esc>", 0},
        {"<Enter><Bksp*5><Esc>", 0},
        {"<Enter><Bksp*3>Q", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // No snapshots: they would not fit under the limit.
        writeFile(aux / "keys.txt", c.keys);
        const test::ProgramResult result =
            test::runProgram("qxeditor", {"--continue", "lvl"}, folder.path(), aux.path(),
                             {"QX_VIDEO=headless", "QX_KEYS=" + (aux / "keys.txt").string()},
                             {"prlimit", "--fsize=" + std::to_string(level.size() - 1)});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_EQ(readFile(folder / "LVL.QX"), level);
        EXPECT_NE(result.err.find("LVL.QX: the records it had before cannot be taken back"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(leftovers(folder), std::vector<std::string>{});
    }
}

// A small tmpfs over a folder of the test, filled to its last block on request.
class SmallDisk {
  public:
    explicit SmallDisk(const std::filesystem::path& folder) : folder_(folder) {
        mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0777") == 0;
    }
    ~SmallDisk() {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    void fill() {
        const int fd = open((folder_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const std::string block(512, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        while (write(fd, "x", 1) > 0) {
        }
        close(fd);
    }

  private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

// BACKSPACE three times into the old records of a level just over a page long frees its
// last page; the disk is then filled, so writing the records back would find no room. ESC
// gives the level its bytes all the same; a disk full before the first BACKSPACE leaves
// no room for the copy, and undo leaves the old records alone. A level with a second name
// is given its bytes back where it is (a move would part the names), which a full disk
// stops: the level stays the whole records undo left, the copy stays, and the message says
// where it is.
TEST(RestoreTest, EscOnAFullDiskGivesTheOldBytesBack) {
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    struct Case {
        std::string name;
        bool fullBeforeUndo;
        bool secondName;
    };
    const Case cases[] = {{"full after undo", false, false},
                          {"full before undo", true, false},
                          {"a second name, full after undo", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder top;
        const std::filesystem::path folder = top / "game";
        std::filesystem::create_directory(folder);
        SmallDisk disk(folder);
        ASSERT_TRUE(disk.mounted());
        // Just over one page of the tmpfs: the three records undo takes free the last.
        const std::string level = levelOf(4097);
        ASSERT_LT(level.size() - 23, 4096u);
        writeFile(folder / "LVL.QX", level);
        if (c.secondName)
            std::filesystem::create_hard_link(folder / "LVL.QX", folder / "other-name");

        TempFolder records;
        TmuxSession session(320, 100, folder, {"QX_VIDEO=terminal"},
                            {"/bin/sh", "-c",
                             "\"$@\" 2> '" + records.path().string() + "/err'; echo $? > '" +
                                 records.path().string() + "/status'; exec sleep 600",
                             "sh", kBin + "/qxeditor", "--continue", "lvl"});
        ASSERT_TRUE(TmuxSession::waitFor(
            [&] { return session.captureWithColors().find("PRESS ENTER") != std::string::npos; }));
        session.sendKeys({"Enter"});
        if (c.fullBeforeUndo)
            disk.fill();
        session.sendKeys({"BSpace", "BSpace", "BSpace"});
        if (!c.fullBeforeUndo) {
            ASSERT_TRUE(TmuxSession::waitFor(
                [&] { return readFile(folder / "LVL.QX").size() == level.size() - 23; }));
            disk.fill();
        }
        session.sendKeys({"Escape"});
        ASSERT_TRUE(TmuxSession::waitFor([&] { return records.exists("status"); }));
        const std::string err = records.read("err");
        EXPECT_EQ(err.find("cannot be taken back") != std::string::npos, c.fullBeforeUndo) << err;
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name != "LVL.QX" && name != "other-name" && name != "filler")
                left.push_back(name);
        }
        if (!c.secondName) {
            EXPECT_EQ(records.read("status"), "0\n") << err;
            EXPECT_EQ(readFile(folder / "LVL.QX"), level);
            EXPECT_EQ(left, std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(records.read("status"), "101\n") << err;
        EXPECT_EQ(readFile(folder / "LVL.QX"), level.substr(0, level.size() - 23));
        EXPECT_EQ(readFile(folder / "other-name"), readFile(folder / "LVL.QX"));
        ASSERT_EQ(left.size(), 1u);
        EXPECT_TRUE(left[0].starts_with(".qxtools-kept-") && left[0].ends_with("-LVL.QX"))
            << left[0];
        EXPECT_EQ(readFile(folder / left[0]), level);
        EXPECT_NE(err.find("kept whole in " + left[0]), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace qx
