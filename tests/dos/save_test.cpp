// Replacing a file of the current directory (CreateMode::Replace) when the folder holds
// something other than an ordinary file the user owns: files of other users, read-only
// files and folders, links, pipes, set-uid files, and saves cut short by a signal or a kill.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "dos/dos_errors.h"
#include "dos/os/os_save.h"
#include "dos/program_end.h"
#include "dos/text_file.h"
#include "pc/machine.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTemporaryPrefix = ".qxtools-save-";

struct stat statusOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The entries of a folder whose names start with the temporary files' prefix.
std::vector<std::string> temporaryFiles(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(kTemporaryPrefix))
            names.push_back(name);
    }
    return names;
}

class SaveTest : public ::testing::Test {
  protected:
    SaveTest() { previousMask_ = umask(022); }
    ~SaveTest() override { umask(previousMask_); }

    // Saves name with the line text; gives 0 or the run-time error.
    int save(const std::string& name, const std::string& text = "2") {
        try {
            TextFile file(machine);
            file.assign(name);
            file.rewrite(CreateMode::Replace);
            file.writeText(text);
            file.writeLineEnd();
            file.close();
        } catch (const ProgramHalt& halt) {
            return halt.exitCode;
        }
        return 0;
    }

    test::TempFolder folder;
    test::TestHost host;
    Machine machine{host, {}, folder.path()};

  private:
    mode_t previousMask_;
};

// A link, whatever it leads to, is refused with 5 and left as it was; a special file too.
// An ordinary file is replaced by one with its permissions less set-uid, set-gid and
// sticky; a new file gets 0666 less the umask.
TEST_F(SaveTest, LinksAndSpecialFilesAreRefusedOrdinaryFilesKeepTheirMode) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        int exitCode;
        mode_t mode;
    };
    const fs::path target = folder / "target.txt";
    const Case cases[] = {
        {"a link to /dev/null", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
         kErrorAccessDenied, 0},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         kErrorAccessDenied, 0},
        {"a link to nothing", [](const fs::path& p) { fs::create_symlink("missing.txt", p); },
         kErrorAccessDenied, 0},
        {"a link to an ordinary file",
         [&](const fs::path& p) { fs::create_symlink("target.txt", p); }, kErrorAccessDenied, 0},
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); },
         kErrorAccessDenied, 0},
        {"a set-uid file",
         [](const fs::path& p) {
             std::ofstream(p) << "1\r\n";
             chmod(p.c_str(), 04755);
         },
         0, 0755},
        {"a set-gid, sticky file",
         [](const fs::path& p) {
             std::ofstream(p) << "1\r\n";
             chmod(p.c_str(), 03660);
         },
         0, 0660},
        {"nothing", [](const fs::path&) {}, 0, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(folder / "p1keys.qx1");
        folder.write("target.txt", "keep me");
        chmod(target.c_str(), 0644);
        c.make(folder / "p1keys.qx1");
        struct stat before {};
        lstat((folder / "p1keys.qx1").c_str(), &before);
        alarm(20);  // a save that opens the pipe would wait here
        EXPECT_EQ(save("p1keys.qx1"), c.exitCode);
        alarm(0);
        struct stat status = statusOf(folder / "p1keys.qx1");
        if (c.exitCode == 0) {
            EXPECT_TRUE(S_ISREG(status.st_mode));
            EXPECT_EQ(status.st_mode & 07777, c.mode);
            EXPECT_EQ(folder.read("p1keys.qx1"), "2\r\n");
        } else {
            EXPECT_EQ(status.st_mode, before.st_mode);
            EXPECT_EQ(status.st_ino, before.st_ino);
        }
        EXPECT_EQ(folder.read("target.txt"), "keep me");
        EXPECT_FALSE(folder.exists("missing.txt"));
        EXPECT_TRUE(temporaryFiles(folder.path()).empty());
    }
    EXPECT_TRUE(S_ISCHR(statusOf("/dev/null").st_mode));
}

TEST_F(SaveTest, ALinkToAFolderOrToAReadOnlyFileIsRefusedWith5AndKept) {
    fs::create_directory(folder / "dir");
    fs::create_symlink("dir", folder / "setup.qx1");
    EXPECT_EQ(save("setup.qx1"), kErrorAccessDenied);
    EXPECT_TRUE(fs::is_symlink(folder / "setup.qx1"));

    folder.write("target.txt", "keep me");
    chmod((folder / "target.txt").c_str(), 0444);
    fs::create_symlink("target.txt", folder / "p2keys.qx1");
    EXPECT_EQ(save("p2keys.qx1"), kErrorAccessDenied);
    EXPECT_TRUE(fs::is_symlink(folder / "p2keys.qx1"));
    EXPECT_EQ(folder.read("target.txt"), "keep me");
    EXPECT_TRUE(temporaryFiles(folder.path()).empty());
}

// The signals that end a program wait until a replacement is complete: the new file is
// there, whole, and no unfinished temporary file is left behind.
TEST_F(SaveTest, ASignalDuringASaveLeavesNoTemporaryFileBehind) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGUSR1}) {
        SCOPED_TRACE(strsignal(signal));
        folder.write("setup.qx1", "1\r\n");
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            ::signal(signal, SIG_DFL);
            TextFile file(machine);
            file.assign("setup.qx1");
            file.rewrite(CreateMode::Replace);
            file.writeText("2");
            kill(getpid(), signal);
            file.writeLineEnd();
            file.close();
            _exit(0);  // not reached: the signal ends the child once the file is in place
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(folder.read("setup.qx1"), "2\r\n");
        EXPECT_TRUE(temporaryFiles(folder.path()).empty());
    }
}

// A save killed outright leaves its temporary file; the next save in that folder removes
// it, and only it: the temporary files of programs still running, and other files, stay.
TEST_F(SaveTest, TheNextSaveRemovesWhatAKilledSaveLeft) {
    folder.write("setup.qx1", "1\r\n");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TextFile file(machine);
        file.assign("setup.qx1");
        file.rewrite(CreateMode::Replace);
        file.writeText("2");
        file.writeLineEnd();
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(temporaryFiles(folder.path()).size(), 1u);
    EXPECT_NE(temporaryFiles(folder.path())[0].find(std::to_string(child)), std::string::npos);
    EXPECT_EQ(folder.read("setup.qx1"), "1\r\n");

    // Work in progress of a running program (process 1 always runs), and names that only
    // look like a save's.
    const std::vector<std::string> others = {
        std::string(kTemporaryPrefix) + "1-abcdef", std::string(kTemporaryPrefix) + "abcdef",
        std::string(kTemporaryPrefix) + "x1-2", ".qxtools-saved-" + std::to_string(child) + "-1"};
    for (const std::string& name : others)
        folder.write(name, "busy");
    fs::create_directory(folder / (std::string(kTemporaryPrefix) + std::to_string(child) + "-dir"));

    EXPECT_EQ(save("p1keys.qx1"), 0);
    std::vector<std::string> left = temporaryFiles(folder.path());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = {
        std::string(kTemporaryPrefix) + "1-abcdef",
        std::string(kTemporaryPrefix) + std::to_string(child) + "-dir",
        std::string(kTemporaryPrefix) + "abcdef", std::string(kTemporaryPrefix) + "x1-2"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(folder.exists(".qxtools-saved-" + std::to_string(child) + "-1"));
}

// The superuser saving someone else's file leaves it theirs, so that they can still save it.
TEST_F(SaveTest, AReplacementKeepsTheOwnerWhereTheSystemAllows) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a file to another user";
    const passwd* user = getpwnam("nobody");
    const group* nogroup = getgrnam("nogroup");
    ASSERT_NE(user, nullptr);
    ASSERT_NE(nogroup, nullptr);
    folder.write("setup.qx1", "1\r\n");
    ASSERT_EQ(chown((folder / "setup.qx1").c_str(), user->pw_uid, nogroup->gr_gid), 0);
    chmod((folder / "setup.qx1").c_str(), 0640);
    EXPECT_EQ(save("setup.qx1"), 0);
    struct stat status = statusOf(folder / "setup.qx1");
    EXPECT_EQ(status.st_uid, user->pw_uid);
    EXPECT_EQ(status.st_gid, nogroup->gr_gid);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(folder.read("setup.qx1"), "2\r\n");
}

// ---- As a user without privileges ----------------------------------------------------

struct User {
    uid_t uid;
    gid_t gid;
};

User nobody() {
    const passwd* user = getpwnam("nobody");
    const group* nogroup = getgrnam("nogroup");
    if (user == nullptr || nogroup == nullptr)
        throw std::runtime_error("the user nobody and the group nogroup are needed");
    return {user->pw_uid, nogroup->gr_gid};
}

enum class Owner { None, Root, Saver };

struct PermissionCase {
    const char* name;
    mode_t folderMode;  // the folder belongs to root
    Owner fileOwner;
    mode_t fileMode;
    int exitCode;
    mode_t newMode;  // when saved
};

class SaveAsAnotherUser : public ::testing::TestWithParam<PermissionCase> {};

// Runs the save helper as nobody (when the tests run as root) or as the user running them.
int saveAs(const fs::path& folder, const std::string& name, const std::string& text) {
    std::vector<std::string> words;
    if (geteuid() == 0)
        words = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    for (const std::string& word :
         {std::string(QX_BIN_DIR) + "/save_helper", folder.string(), name, text}) {
        words.push_back(word);
    }
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        umask(022);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_P(SaveAsAnotherUser, SavesOrRefusesAsTheUserMayWrite) {
    const PermissionCase& c = GetParam();
    const bool root = geteuid() == 0;
    if (!root && c.fileOwner == Owner::Root)
        GTEST_SKIP() << "another user's file can only be made by root";
    const User saver = root ? nobody() : User{geteuid(), getegid()};
    // Without root the folder is the saver's own: closed is then closed to its owner too.
    const mode_t folderMode = !root && c.folderMode == 0755 ? 0555 : c.folderMode;
    test::TempFolder top;
    chmod(top.path().c_str(), 0755);
    const fs::path folder = top / "game";
    fs::create_directory(folder);
    const fs::path file = folder / "setup.qx1";
    ino_t inode = 0;
    if (c.fileOwner != Owner::None) {
        std::ofstream(file) << "1\r\n";
        if (c.fileOwner == Owner::Saver) {
            ASSERT_EQ(chown(file.c_str(), saver.uid, saver.gid), 0);
        }
        chmod(file.c_str(), c.fileMode);
        inode = statusOf(file).st_ino;
    }
    chmod(folder.c_str(), folderMode);

    EXPECT_EQ(saveAs(folder, "setup.qx1", "2"), c.exitCode);
    EXPECT_TRUE(temporaryFiles(folder).empty());
    if (c.exitCode != 0) {
        if (c.fileOwner == Owner::None) {
            EXPECT_FALSE(fs::exists(file));
            return;
        }
        struct stat status = statusOf(file);
        EXPECT_EQ(status.st_ino, inode);
        EXPECT_EQ(status.st_mode & 07777, c.fileMode);
        EXPECT_EQ(status.st_uid, c.fileOwner == Owner::Root ? 0 : saver.uid);
        EXPECT_EQ(readFile(file), "1\r\n");
        return;
    }
    struct stat status = statusOf(file);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, c.newMode);
    EXPECT_EQ(readFile(file), "2\r\n");
    if (c.folderMode == 0755) {
        EXPECT_EQ(status.st_ino, inode) << "written in place";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Permissions, SaveAsAnotherUser,
    ::testing::Values(
        // A folder every user may write.
        PermissionCase{"AnotherUsersFile", 0777, Owner::Root, 0644, kErrorAccessDenied, 0},
        PermissionCase{"AnotherUsersFileAllMayWrite", 0777, Owner::Root, 0666, 0, 0666},
        PermissionCase{"OwnFile", 0777, Owner::Saver, 0640, 0, 0640},
        PermissionCase{"OwnReadOnlyFile", 0777, Owner::Saver, 0444, kErrorAccessDenied, 0},
        PermissionCase{"OwnSetUidFile", 0777, Owner::Saver, 04755, 0, 0755},
        PermissionCase{"NoFile", 0777, Owner::None, 0, 0, 0644},
        // A folder where only its owner may make or replace files.
        PermissionCase{"AnotherUsersFileAllMayWriteInASharedFolder", 01777, Owner::Root, 0666, 0,
                       0666},
        // A folder the saver may not write: a file the saver may write is written in place.
        PermissionCase{"OwnFileInAClosedFolder", 0755, Owner::Saver, 0644, 0, 0644},
        PermissionCase{"OwnReadOnlyFileInAClosedFolder", 0755, Owner::Saver, 0444,
                       kErrorAccessDenied, 0},
        PermissionCase{"AnotherUsersFileInAClosedFolder", 0755, Owner::Root, 0644,
                       kErrorAccessDenied, 0},
        PermissionCase{"NoFileInAClosedFolder", 0755, Owner::None, 0, kErrorAccessDenied, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// A thumbnailer's caller makes the output file empty, holds it open and reads what it
// holds: with fillEmptyFileInPlace an empty file of the user is written where it is, and
// everything else at the name is saved as always.
TEST(FillEmptyFileInPlaceTest, OnlyAnEmptyFileOfTheUserIsWrittenWhereItIs) {
    struct Case {
        const char* what;
        std::string oldBytes;
        mode_t mode;
        bool fill;
        int dosError;
        bool sameFile;  // the bytes reach the file held open
    };
    const Case cases[] = {
        {"an empty file", "", 0644, true, 0, true},
        {"an empty file, without the rule", "", 0644, false, 0, false},
        {"a file with bytes", "old", 0644, true, 0, false},
        {"an empty read-only file", "", 0444, true, kErrorAccessDenied, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder folder;
        const fs::path path = folder.path() / "out.png";
        folder.write("out.png", c.oldBytes);
        chmod(path.c_str(), c.mode);
        const int held = open(path.c_str(), O_RDONLY);
        ASSERT_GE(held, 0);
        os::SaveRules rules;
        rules.fillEmptyFileInPlace = c.fill;
        const os::FileFailure failure = os::saveFile(path, "picture", rules);
        EXPECT_EQ(failure.dosError, c.dosError) << failure.reason;
        char got[16] = {};
        const ssize_t length = pread(held, got, sizeof got, 0);
        close(held);
        EXPECT_EQ(std::string(got, static_cast<size_t>(std::max<ssize_t>(length, 0))),
                  c.sameFile ? "picture" : c.oldBytes);
        EXPECT_EQ(readFile(path), c.dosError == 0 ? "picture" : c.oldBytes);
        EXPECT_TRUE(temporaryFiles(folder.path()).empty());
    }
}

}  // namespace
}  // namespace qx
