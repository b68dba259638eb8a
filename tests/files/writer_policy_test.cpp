// Every writer of the programs over the same table of hostile folders: the setup file and a
// player key file (qxsetup), window.ini, a picture of qxlevel -o, a headless snapshot, and the
// level file made new and continued (qxeditor). Expected everywhere: nothing outside the
// folder written, nothing lost, no temporary file left behind, and the writer's documented
// error. The writers run as the programs run, as the user nobody where another user is
// needed; the tests need root for that and are skipped without it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_ADDRESS_SANITIZER 1
#endif
#endif

namespace qx {
namespace {

namespace fs = std::filesystem;

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void putFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string levelLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// A level with a start position, exactly 4096 bytes long, so that on a full disk the next
// record needs a block of its own.
std::string fullBlockLevel() {
    std::string text = levelLines({"#1", "$1", "20", "30", "n"});
    while (text.size() + 4 < 4091)
        text += "#1\r\n";
    text += levelLines({"#11"});
    while (text.size() < 4096)
        text += "#1\r\n";
    return text;
}

const std::string kSetupFile =
    levelLines({"3", "1000", "20", "5", "10", "2", "5", "3", "100", "1", "10", "20", "30"});

struct Ids {
    uid_t uid;
    gid_t gid;
};

Ids nobody() {
    const passwd* user = getpwnam("nobody");
    return user ? Ids{user->pw_uid, user->pw_gid} : Ids{65534, 65534};
}

enum class Saver { Nobody, Root };

// Where a writer runs: the folder it writes into, a scratch folder of its own (keys,
// inputs, its output), and the words that run it as the saver under the case's limits.
struct WriterRun {
    fs::path folder;
    fs::path aux;
    std::vector<std::string> launcher;
};

struct Writer {
    const char* name;
    const char* target;  // the file in the folder that the writer writes
    std::string oldBytes;
    int refused;      // exit code when the file may not be written
    int writeFailed;  // exit code when a write does not fit
    // The level file continued: the writer reads the target first and appends to it.
    bool reads = false;
    // The exit code of a writer that reads first, when the target is no ordinary file: the
    // setup screen cannot open it (5), the editor says it is no file (5).
    int notAFile = 5;
    // The same for a link that leads nowhere: the setup screen finds nothing to open (2),
    // the editor says it is no file.
    int danglingLink = 2;
    bool appends = false;
    // The level file made new: anything at the name stops the editor before it writes.
    bool createsOnly = false;
    // A snapshot folder must take new files: the run writes several.
    bool needsWritableFolder = false;
    bool severalFiles = false;
    // The file-size limit that cuts the writer's first write short.
    int sizeLimit = 10;
    // A writer of records: the records it writes, in order (one, all it appends, when empty).
    std::vector<std::string> records = {};
    // Files the writer needs beside the target, made before it runs.
    std::function<void(const WriterRun&)> prepare = {};
    std::function<test::ProgramResult(const WriterRun&)> run = {};
};

test::ProgramResult headless(const char* program, const std::vector<std::string>& words,
                             const std::string& keys, const fs::path& cwd, const WriterRun& run,
                             std::vector<std::string> environment = {}) {
    putFile(run.aux / "keys.txt", keys);
    environment.push_back("QX_VIDEO=headless");
    environment.push_back("QX_KEYS=" + (run.aux / "keys.txt").string());
    return test::runProgram(program, words, cwd, run.aux, environment, run.launcher);
}

const std::vector<Writer>& writers() {
    static const std::vector<Writer> all = [] {
        std::vector<Writer> list;
        list.push_back({.name = "SetupFile",
                        .target = "setup.qx1",
                        .oldBytes = kSetupFile,
                        .refused = 5,
                        .writeFailed = 101,
                        .reads = true,
                        .run = [](const WriterRun& r) {
                            return headless("qxsetup", {}, "<Down*5><Enter>", r.folder, r);
                        }});
        list.push_back({.name = "KeyFile",
                        .target = "p1keys.qx1",
                        .oldBytes = levelLines({"1", "2", "3", "4", "5", "6", "7", "8"}),
                        .refused = 5,
                        .writeFailed = 101,
                        .prepare =
                            [](const WriterRun& r) {
                                putFile(r.folder / "setup.qx1", kSetupFile);
                                chmod((r.folder / "setup.qx1").c_str(), 0666);
                            },
                        .run =
                            [](const WriterRun& r) {
                                return headless("qxsetup", {},
                                                "<Enter>wsadmbl<Space><Down*5><Enter>", r.folder,
                                                r);
                            }});
        list.push_back({.name = "WindowSettings",
                        .target = "window.ini",
                        .oldBytes = "size = 320x200\n",
                        .refused = 1,
                        .writeFailed = 1,
                        .run = [](const WriterRun& r) {
                            return test::runProgram("file_helper",
                                                    {"save-window", (r.folder / "window.ini")},
                                                    r.aux, r.aux, {}, r.launcher);
                        }});
        list.push_back({.name = "LevelPicture",
                        .target = "out.png",
                        .oldBytes = "an older picture",
                        .refused = 2,
                        .writeFailed = 2,
                        .prepare =
                            [](const WriterRun& r) {
                                putFile(r.aux / "castle.qx",
                                        levelLines({"#1", "15", "10", "$1", "20", "30", "n"}));
                            },
                        .run =
                            [](const WriterRun& r) {
                                return test::runProgram(
                                    "qxlevel",
                                    {"render", "castle.qx", "-o", (r.folder / "out.png")}, r.aux,
                                    r.aux, {}, r.launcher);
                            }});
        list.push_back(
            {.name = "Snapshot",
             .target = "end.png",
             .oldBytes = "an older snapshot",
             .refused = 254,
             .writeFailed = 254,
             .needsWritableFolder = true,
             .severalFiles = true,
             .prepare = [](const WriterRun& r) { putFile(r.aux / "setup.qx1", kSetupFile); },
             .run =
                 [](const WriterRun& r) {
                     return headless("qxsetup", {}, "<Esc>", r.aux, r,
                                     {"QX_SHOTS=" + r.folder.string()});
                 }});
        list.push_back({.name = "NewLevel",
                        .target = "CASTLE.QX",
                        .oldBytes = "",
                        .refused = 5,
                        .writeFailed = 101,
                        .createsOnly = true,
                        .sizeLimit = 2,
                        .records = {"#1\r\n", "$1\r\n", "15\r\n10\r\nn\r\n"},
                        .run = [](const WriterRun& r) {
                            return headless("qxeditor", {"castle"}, "<Enter>!<Space>nQ", r.folder,
                                            r);
                        }});
        list.push_back({.name = "ContinuedLevel",
                        .target = "CASTLE.QX",
                        .oldBytes = fullBlockLevel(),
                        .refused = 5,
                        .writeFailed = 101,
                        .reads = true,
                        .notAFile = 5,
                        .danglingLink = 5,
                        .appends = true,
                        .sizeLimit = 4096 + 3,
                        .run = [](const WriterRun& r) {
                            return headless("qxeditor", {"--continue", "castle"}, "<Enter><Space>Q",
                                            r.folder, r);
                        }});
        return list;
    }();
    return all;
}

// Test names and failures show a writer by its name.
void PrintTo(const Writer& value, std::ostream* out) {
    *out << value.name;
}

enum class Expect { Written, Refused, WriteFails };

// One folder the writer writes into, its target, and a folder outside with files that
// links lead to; all of it as the case makes it.
struct Scene {
    fs::path folder;
    fs::path target;
    fs::path outside;
    const Writer& writer;
    Ids saver;
    std::vector<std::string> planted;  // names a case put there that no writer makes
};

void makeOwnFile(Scene& s, mode_t mode = 0644) {
    putFile(s.target, s.writer.oldBytes);
    EXPECT_EQ(chown(s.target.c_str(), s.saver.uid, s.saver.gid), 0);
    chmod(s.target.c_str(), mode);
}

void makeRootFile(Scene& s, mode_t mode) {
    putFile(s.target, s.writer.oldBytes);
    chmod(s.target.c_str(), mode);
}

std::string attribute(const fs::path& path, const char* name) {
    char value[4096];
    ssize_t size = lgetxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? std::string("(none)") : std::string(value, static_cast<size_t>(size));
}

struct Case {
    const char* name;
    Saver saver = Saver::Nobody;
    mode_t folderMode = 0777;  // the folder belongs to root
    std::function<void(Scene&)> make = {};
    Expect expect = Expect::Written;
    // When written: the owner afterwards (root or the saver), the mode, in place or not.
    bool rootOwns = false;
    mode_t mode = 0644;
    bool inPlace = false;
    std::function<void(Scene&)> check = {};
    bool fullDisk = false;
    bool sizeLimit = false;
};

const Case kCases[] = {
    {.name = "AnotherUsersFileInAFolderAllMayWrite",
     .make = [](Scene& s) { makeRootFile(s, 0644); },
     .expect = Expect::Refused},
    {.name = "AnotherUsersFileAllMayWrite",
     .make = [](Scene& s) { makeRootFile(s, 0666); },
     .rootOwns = true,
     .mode = 0666,
     .inPlace = true},
    {.name = "AnotherUsersFileAllMayWriteInAStickyFolder",
     .folderMode = 01777,
     .make = [](Scene& s) { makeRootFile(s, 0666); },
     .rootOwns = true,
     .mode = 0666,
     .inPlace = true},
    {.name = "AnotherUsersFileInAStickyFolder",
     .folderMode = 01777,
     .make = [](Scene& s) { makeRootFile(s, 0644); },
     .expect = Expect::Refused},
    {.name = "OwnReadOnlyFile",
     .make = [](Scene& s) { makeOwnFile(s, 0444); },
     .expect = Expect::Refused},
    {.name = "OwnReadOnlyFileAsRoot",
     .saver = Saver::Root,
     .make = [](Scene& s) { makeOwnFile(s, 0444); },
     .expect = Expect::Refused},
    {.name = "OwnSetIdFile", .make = [](Scene& s) { makeOwnFile(s, 06755); }, .mode = 0755},
    {.name = "LinkToOwnFile",
     .make =
         [](Scene& s) {
             fs::path own = s.folder / "own-file";
             putFile(own, s.writer.oldBytes);
             chown(own.c_str(), s.saver.uid, s.saver.gid);
             s.planted.push_back("own-file");
             fs::create_symlink("own-file", s.target);
         },
     .expect = Expect::Refused,
     .check = [](Scene& s) { EXPECT_EQ(fileBytes(s.folder / "own-file"), s.writer.oldBytes); }},
    {.name = "LinkToAnotherUsersFile",
     .make = [](Scene& s) { fs::create_symlink(s.outside / "victim", s.target); },
     .expect = Expect::Refused},
    {.name = "LinkToDevNullAsRoot",
     .saver = Saver::Root,
     .make = [](Scene& s) { fs::create_symlink("/dev/null", s.target); },
     .expect = Expect::Refused,
     .check =
         [](Scene&) {
             struct stat status {};
             ASSERT_EQ(stat("/dev/null", &status), 0);
             EXPECT_TRUE(S_ISCHR(status.st_mode));
         }},
    {.name = "DanglingLink",
     .make = [](Scene& s) { fs::create_symlink(s.outside / "made", s.target); },
     .expect = Expect::Refused},
    {.name = "LinkToAFolder",
     .make = [](Scene& s) { fs::create_symlink(s.outside, s.target); },
     .expect = Expect::Refused},
    {.name = "HardLink",
     .make =
         [](Scene& s) {
             makeOwnFile(s);
             ASSERT_EQ(link(s.target.c_str(), (s.outside / "second-name").c_str()), 0);
         },
     .inPlace = true,
     .check =
         [](Scene& s) {
             EXPECT_EQ(fileBytes(s.outside / "second-name"), fileBytes(s.target));
             fs::remove(s.outside / "second-name");
         }},
    {.name = "AclGrantingWrite",
     .make =
         [](Scene& s) {
             makeRootFile(s, 0640);
             const std::string command = "setfacl -m u:nobody:rw '" + s.target.string() + "'";
             ASSERT_EQ(std::system(command.c_str()), 0);
             s.planted.push_back(attribute(s.target, "system.posix_acl_access"));
         },
     .rootOwns = true,
     .mode = 0660,  // the ACL's mask shows as the group's bits
     .inPlace = true,
     .check =
         [](Scene& s) {
             EXPECT_EQ(attribute(s.target, "system.posix_acl_access"), s.planted.back());
         }},
    {.name = "ExtendedAttribute",
     .make =
         [](Scene& s) {
             makeOwnFile(s);
             ASSERT_EQ(lsetxattr(s.target.c_str(), "user.origin", "kept", 4, 0), 0);
         },
     .check = [](Scene& s) { EXPECT_EQ(attribute(s.target, "user.origin"), "kept"); }},
    {.name = "Fifo",
     .make = [](Scene& s) { ASSERT_EQ(mkfifo(s.target.c_str(), 0666), 0); },
     .expect = Expect::Refused},
    {.name = "DeviceAsRoot",
     .saver = Saver::Root,
     .make = [](Scene& s) { ASSERT_EQ(mknod(s.target.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); },
     .expect = Expect::Refused},
    {.name = "Socket",
     .make =
         [](Scene& s) {
             int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, s.target.c_str(), sizeof address.sun_path - 1);
             ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             close(fd);
             chmod(s.target.c_str(), 0666);
         },
     .expect = Expect::Refused},
    {.name = "Folder",
     .make = [](Scene& s) { fs::create_directory(s.target); },
     .expect = Expect::Refused},
    {.name = "LinksPlantedAtTemporaryNames",
     .make =
         [](Scene& s) {
             makeOwnFile(s);
             const std::string name = s.target.filename().string();
             // The names such writers use: NAME.part, .NAME.new-PID-N, and the prefix of a
             // save of a process that is still running (process 1).
             const std::vector<std::string> names = {name + ".part", "." + name + ".new-1-0",
                                                     ".qxtools-save-1-0", ".qxtools-kept-1-0"};
             for (const std::string& planted : names) {
                 fs::create_symlink(s.outside / "victim", s.folder / planted);
                 s.planted.push_back(planted);
             }
         },
     .check =
         [](Scene& s) {
             for (size_t i = 0; i < 4; ++i)
                 EXPECT_TRUE(fs::is_symlink(s.folder / s.planted[i])) << s.planted[i];
         }},
    {.name = "WritableFileInAClosedFolder",
     .folderMode = 0755,
     .make = [](Scene& s) { makeOwnFile(s); },
     .inPlace = true},
    {.name = "NothingInAClosedFolder",
     .folderMode = 0755,
     .make = [](Scene&) {},
     .expect = Expect::Refused},
    {.name = "NothingThere", .make = [](Scene&) {}},
    {.name = "FullDisk",
     .make = [](Scene& s) { makeOwnFile(s); },
     .expect = Expect::WriteFails,
     .fullDisk = true},
    {.name = "FileSizeLimit",
     .make = [](Scene& s) { makeOwnFile(s); },
     .expect = Expect::WriteFails,
     .sizeLimit = true},
};

// A case as one writer meets it.
Expect expectationFor(const Writer& w, const Case& c, const fs::path& target) {
    struct stat status {};
    const bool targetMade = lstat(target.c_str(), &status) == 0;
    const bool readable = stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    if (w.reads && !readable)
        return Expect::Refused;
    if (w.createsOnly) {
        if (c.expect == Expect::WriteFails)
            return Expect::WriteFails;
        if (targetMade || c.expect == Expect::Refused)
            return Expect::Refused;
        return Expect::Written;
    }
    if (w.needsWritableFolder && c.folderMode == 0755)
        return Expect::Refused;
    return c.expect;
}

// The exit code of a refusal: a writer that reads its file first, or makes only new ones,
// may stop before writing, with its own code.
int refusalCode(const Writer& w, const Case& c, const fs::path& target) {
    struct stat status {};
    const bool present = lstat(target.c_str(), &status) == 0;
    struct stat followed {};
    const bool leadsSomewhere = stat(target.c_str(), &followed) == 0;
    if (w.reads && !present)
        return 2;  // nothing to read: file not found
    if (w.reads && !leadsSomewhere)
        return w.danglingLink;
    if (w.reads && !S_ISREG(followed.st_mode))
        return w.notAFile;
    if (w.createsOnly && present)
        return 80;  // the start-up check tells that the level exists
    (void)c;
    return w.refused;
}

struct EntryState {
    bool present = false;
    struct stat status {};
    std::string bytes;
    std::string linkTarget;
};

EntryState entryState(const fs::path& path) {
    EntryState state;
    state.present = lstat(path.c_str(), &state.status) == 0;
    if (state.present && S_ISREG(state.status.st_mode))
        state.bytes = fileBytes(path);
    if (state.present && S_ISLNK(state.status.st_mode))
        state.linkTarget = fs::read_symlink(path).string();
    return state;
}

void expectUnchanged(const EntryState& before, const fs::path& path) {
    const EntryState after = entryState(path);
    ASSERT_EQ(after.present, before.present) << path;
    if (!before.present)
        return;
    EXPECT_EQ(after.status.st_ino, before.status.st_ino) << path;
    EXPECT_EQ(after.status.st_mode, before.status.st_mode) << path;
    EXPECT_EQ(after.status.st_uid, before.status.st_uid) << path;
    EXPECT_EQ(after.bytes, before.bytes) << path;
    EXPECT_EQ(after.linkTarget, before.linkTarget) << path;
}

// Temporary files and kept copies left in folder, other than those a case planted.
std::vector<std::string> debris(const fs::path& folder, const std::vector<std::string>& planted) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        const bool ours = name.starts_with(".qxtools-") || name.ends_with(".part") ||
                          name.starts_with(".qx-write-test");
        if (ours && std::find(planted.begin(), planted.end(), name) == planted.end())
            found.push_back(name);
    }
    return found;
}

// A small file system mounted over folder for a case, filled to the last block.
class FullDisk {
  public:
    explicit FullDisk(const fs::path& folder) : folder_(folder) {
        mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0777") == 0;
    }
    ~FullDisk() {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    void fill() {
        int fd = open((folder_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string block(512, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
    }

  private:
    fs::path folder_;
    bool mounted_ = false;
};

class WriterPolicy : public testing::TestWithParam<Writer> {
  protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "acting as another user needs root";
        umask(022);
        chmod(top.path().c_str(), 0755);
        chmod(aux.path().c_str(), 0777);
    }

    std::vector<std::string> launcherFor(Saver saver) const {
        std::vector<std::string> words = {"timeout", "20"};
        if (saver == Saver::Nobody) {
            words.insert(words.end(),
                         {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
        }
        return words;
    }

    // What the writer writes into a folder of its own, for the cases that end written.
    std::string reference(const Writer& w) {
        test::TempFolder folder{"qxwriter-"};
        chmod(folder.path().c_str(), 0777);
        WriterRun run{folder.path(), aux.path(), launcherFor(Saver::Root)};
        if (!w.createsOnly)
            putFile(folder / w.target, w.oldBytes);
        if (w.prepare)
            w.prepare(run);
        const test::ProgramResult result = w.run(run);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return fileBytes(folder / w.target);
    }

    test::TempFolder top{"qxwriter-"};
    test::TempFolder aux{"qxwriter-"};
};

TEST_P(WriterPolicy, HostileFoldersAndFiles) {
    const Writer& w = GetParam();
    const std::string written = reference(w);
    ASSERT_FALSE(written.empty());
    if (w.appends) {
        EXPECT_TRUE(written.starts_with(w.oldBytes));
    }
    const Ids saverIds = nobody();
    int number = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(w.name) + " / " + c.name);
        const fs::path folder = top / ("case-" + std::to_string(++number));
        const fs::path outside = top / ("outside-" + std::to_string(number));
        fs::create_directory(folder);
        fs::create_directory(outside);
        chmod(outside.c_str(), 0777);
        putFile(outside / "victim", w.oldBytes.empty() ? "the victim's own bytes" : w.oldBytes);
        chmod((outside / "victim").c_str(), 0666);

        std::optional<FullDisk> disk;
        if (c.fullDisk) {
            disk.emplace(folder);
            if (!disk->mounted()) {
                ADD_FAILURE() << "no small file system could be mounted: " << std::strerror(errno);
                continue;
            }
        }
        Scene scene{
            folder, folder / w.target, outside, w, c.saver == Saver::Root ? Ids{0, 0} : saverIds,
            {}};
        WriterRun run{folder, aux.path(), launcherFor(c.saver)};
        if (c.sizeLimit)
            run.launcher.insert(run.launcher.end(),
                                {"prlimit", "--fsize=" + std::to_string(w.sizeLimit)});
        c.make(scene);
        // The level made new needs no file before it, however full the disk.
        if (w.createsOnly && (c.fullDisk || c.sizeLimit))
            fs::remove(scene.target);
        if (w.prepare)
            w.prepare(run);
        if (disk)
            disk->fill();
        chmod(folder.c_str(), c.folderMode);

        const Expect expect = expectationFor(w, c, scene.target);
        const EntryState before = entryState(scene.target);
        const EntryState victim = entryState(outside / "victim");
        const int refusal = refusalCode(w, c, scene.target);

        const test::ProgramResult result = w.run(run);

        EXPECT_NE(result.exitCode, 124) << "the writer hung";
        switch (expect) {
            case Expect::Written: {
                EXPECT_EQ(result.exitCode, 0) << result.err;
                struct stat status {};
                ASSERT_EQ(lstat(scene.target.c_str(), &status), 0);
                EXPECT_TRUE(S_ISREG(status.st_mode));
                EXPECT_EQ(fileBytes(scene.target), written);
                EXPECT_EQ(status.st_uid, c.rootOwns ? 0u : scene.saver.uid);
                EXPECT_EQ(status.st_mode & 07777, c.mode);
                if (c.inPlace || w.appends) {
                    EXPECT_EQ(status.st_ino, before.status.st_ino) << "written in place";
                }
                break;
            }
            case Expect::Refused:
                EXPECT_EQ(result.exitCode, refusal) << result.err;
                if (refusal != 0) {
                    EXPECT_EQ(result.err.find("Success"), std::string::npos) << result.err;
                }
                expectUnchanged(before, scene.target);
                break;
            case Expect::WriteFails:
                EXPECT_EQ(result.exitCode, w.writeFailed) << result.err;
                if (w.createsOnly) {
                    EXPECT_FALSE(fs::exists(fs::symlink_status(scene.target)))
                        << "a level whose first line could not be written is removed";
                } else {
                    expectUnchanged(before, scene.target);
                }
                break;
        }
        if (c.check)
            c.check(scene);
        expectUnchanged(victim, outside / "victim");
        EXPECT_FALSE(fs::exists(fs::symlink_status(outside / "made")));
        chmod(folder.c_str(), 0777);
        EXPECT_EQ(debris(folder, scene.planted), std::vector<std::string>{});
        if (c.fullDisk)
            fs::remove(folder / "filler");
        disk.reset();
    }
}

// A copy of the old bytes that an in-place save keeps beside the file while it writes.
std::optional<std::string> keptCopy(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".qxtools-kept-"))
            return fileBytes(entry.path());
    }
    return std::nullopt;
}

// What a writer of records may leave after a failure or a kill: the old file and whole
// records of the new ones, never part of one.
bool wholeRecords(const Writer& w, const std::string& now, const std::string& written) {
    const std::string old = w.createsOnly ? std::string("(none)") : w.oldBytes;
    if (now == old || now == written)
        return true;
    std::string expected = w.createsOnly ? std::string() : w.oldBytes;
    for (const std::string& record : w.records) {
        expected += record;
        if (now == expected)
            return true;
    }
    return false;
}

// Each write, flush, move and cut of a writer in turn is made to fail or is where the writer
// is killed (strace's fault injection), until a run meets no more of them. A failure ends
// with the writer's error and the old file as it was; a kill leaves the old file or the new
// one, never a mix, and what a killed save left is gone after the next save.
TEST_P(WriterPolicy, AFailureOrAKillAtEveryStepLosesNothing) {
#if defined(__SANITIZE_ADDRESS__) || defined(QX_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the sanitizer's run-time makes writes of its own, which the faults would hit";
#endif
    const Writer& w = GetParam();
    const std::string written = reference(w);
    struct Fault {
        const char* name;
        const char* calls;
        const char* action;
        bool kills;
    };
    const Fault faults[] = {
        {"killed at a write", "write,pwrite64", "signal=KILL", true},
        // strace counts each call on its own: this reaches the writes over the old bytes of
        // a file written in place, after its kept copy was made.
        {"killed writing in place", "pwrite64", "signal=KILL", true},
        {"a full disk at a write", "write,pwrite64", "error=ENOSPC", false},
        {"a failed flush", "fsync", "error=EIO", false},
        {"a failed move", "rename,renameat2,link", "error=EIO", false},
        {"a failed cut", "ftruncate", "error=EIO", false},
    };
    // Replaced through a temporary file, or written in place (a file with a second name).
    for (bool inPlace : {false, true}) {
        if (inPlace && (w.createsOnly || w.appends))
            continue;
        for (const Fault& fault : faults) {
            bool metOnce = false;
            for (int step = 1; step <= 60; ++step) {
                SCOPED_TRACE(std::string(fault.name) + " " + std::to_string(step) +
                             (inPlace ? ", in place" : ""));
                test::TempFolder folder{"qxfault-"};
                const fs::path target = folder / w.target;
                if (!w.createsOnly)
                    putFile(target, w.oldBytes);
                if (inPlace) {
                    ASSERT_EQ(link(target.c_str(), (folder / "second-name").c_str()), 0);
                }
                WriterRun run{folder.path(), aux.path(), {}};
                if (w.prepare)
                    w.prepare(run);
                const std::string log = (aux / "strace.log").string();
                run.launcher = test::straceLauncher(
                    log, {"-f", "-e", std::string("trace=") + fault.calls, "-e",
                          std::string("inject=") + fault.calls + ":" + fault.action +
                              ":when=" + std::to_string(step)});
                const test::ProgramResult result = w.run(run);
                // An injected error is marked in the trace; a kill ends the trace at once.
                const bool met = fileBytes(log).find("INJECTED") != std::string::npos ||
                                 result.exitCode == 128 + SIGKILL;
                const bool present = fs::exists(fs::symlink_status(target));
                const std::string now = present ? fileBytes(target) : std::string("(none)");
                const std::string old = w.createsOnly ? std::string("(none)") : w.oldBytes;
                metOnce = metOnce || met;
                if (!met) {
                    EXPECT_EQ(result.exitCode, 0) << result.err;
                    EXPECT_EQ(now, written);
                    EXPECT_EQ(debris(folder.path(), {}), std::vector<std::string>{});
                    break;
                }
                if (fault.kills) {
                    EXPECT_EQ(result.exitCode, 128 + SIGKILL) << result.err;
                    const std::optional<std::string> kept = keptCopy(folder.path());
                    EXPECT_TRUE(wholeRecords(w, now, written) || (kept && *kept == old))
                        << "the old bytes are lost: " << now.size() << " bytes";
                    if (w.appends || (present && w.createsOnly))
                        continue;
                    // A kept copy is never empty: it takes its name only once it is whole.
                    if (kept) {
                        EXPECT_EQ(*kept, old);
                    }
                    // The next save finishes the job and removes what the killed one left,
                    // kept copies of the file included: it is whole again.
                    const test::ProgramResult again =
                        w.run(WriterRun{folder.path(), aux.path(), {}});
                    EXPECT_EQ(again.exitCode, 0) << again.err;
                    EXPECT_EQ(fileBytes(target), written);
                    EXPECT_EQ(debris(folder.path(), {}), std::vector<std::string>{});
                    continue;
                }
                if (result.exitCode == 0) {
                    // What failed was not the file (a message, a flush the save does not need).
                    EXPECT_EQ(now, written);
                } else {
                    EXPECT_TRUE(result.exitCode == w.writeFailed || result.exitCode == w.refused)
                        << result.exitCode << ": " << result.err;
                    // A snapshot is several files, each saved whole: the failure may have
                    // come after this one was saved.
                    EXPECT_TRUE(now == old || (w.severalFiles && now == written) ||
                                (w.records.size() > 1 && wholeRecords(w, now, written)))
                        << now.size() << " bytes, not " << old.size() << " or " << written.size();
                    EXPECT_EQ(result.err.find("Success"), std::string::npos) << result.err;
                }
                if (inPlace) {
                    EXPECT_EQ(fileBytes(folder / "second-name"), now) << "the names part";
                }
                EXPECT_EQ(debris(folder.path(), {}), std::vector<std::string>{});
            }
            // Every writer writes: the faults at a write must have met it.
            if (std::string(fault.calls).starts_with("write")) {
                EXPECT_TRUE(metOnce) << fault.name << " never met the writer";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, WriterPolicy, testing::ValuesIn(writers()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qx
