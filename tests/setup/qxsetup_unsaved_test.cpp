// What EXIT AND SAVE cannot write, through the real program: the person is told as the
// program starts, and when the save still fails the whole set of the session is kept in the
// user's data folder, byte for byte, where stderr says, with the command that puts it in
// place. The game folder is left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string kOldSetup =
    "3\r\n1000\r\n20\r\n50\r\n10\r\n10\r\n100\r\n3\r\n500\r\n1\r\n500\r\n1000\r\n300\r\n";
// Player 1's keys captured and the lives raised, then "EXIT AND SAVE".
const std::string kSession = "<Enter>wsadmbl<Space><Down*2><Enter><Right><Esc><Down*5><Enter>";

// Every entry of a folder, with the bytes of each file (a link's own target, a folder's
// "(folder)"), to tell that nothing in it changed.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const fs::path path = entry.path();
        const std::string name = path.filename().string();
        if (fs::is_symlink(fs::symlink_status(path)))
            found[name] = "-> " + fs::read_symlink(path).string();
        else if (fs::is_directory(path))
            found[name] = "(folder)";
        else
            found[name] = readFile(path);
    }
    return found;
}

// The value that follows marker on a line of text, up to stop.
std::string after(const std::string& text, const std::string& marker, const std::string& stop) {
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return {};
    const size_t start = at + marker.size();
    return text.substr(start, text.find(stop, start) - start);
}

struct Case {
    const char* name;
    // Makes the game folder (which holds setup.qx1 unless the case replaces it).
    std::function<void(const fs::path& game)> prepare;
    // What stderr must say at start, after "qxsetup: EXIT AND SAVE cannot write ".
    const char* told;
    // Runs as nobody, to whom the game folder belongs to another user.
    bool asNobody = false;
    // Mends the cause, so that the printed command can put the set in place.
    std::function<void(const fs::path& game)> mend;
    // Where the new setup file lands once in place (through a link: the file it leads to).
    const char* setupLandsIn = "setup.qx1";
};

TEST(SetupUnsaved, WhatCannotBeSavedIsToldAtStartAndTheSetIsKept) {
    // The set the session makes, in a folder that takes it.
    std::map<std::string, std::string> newSet;
    {
        TempFolder game{"qxunsaved-"}, scratch{"qxunsaved-"};
        game.write("setup.qx1", kOldSetup);
        scratch.write("keys.txt", kSession);
        const ProgramResult run =
            runProgram("qxsetup", {}, game.path(), scratch.path(),
                       {"QX_VIDEO=headless", "QX_KEYS=" + (scratch / "keys.txt").string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        newSet = {{"setup.qx1", game.read("setup.qx1")}, {"p1keys.qx1", game.read("p1keys.qx1")}};
        ASSERT_NE(newSet["setup.qx1"], kOldSetup);
    }
    const Case cases[] = {
        {"a link at setup.qx1",
         [](const fs::path& game) {
             fs::rename(game / "setup.qx1", game / "real.qx1");
             fs::create_symlink("real.qx1", game / "setup.qx1");
         },
         "setup.qx1: is a symbolic link, which is never written through", false,
         [](const fs::path&) {}, "real.qx1"},
        {"a dangling link at p1keys.qx1",
         [](const fs::path& game) { fs::create_symlink("gone.qx1", game / "p1keys.qx1"); },
         "p1keys.qx1: is a symbolic link, which is never written through", false,
         [](const fs::path& game) { fs::remove(game / "p1keys.qx1"); }},
        {"a read-only setup.qx1",
         [](const fs::path& game) { chmod((game / "setup.qx1").c_str(), 0444); },
         "setup.qx1: is read-only", false,
         [](const fs::path& game) { chmod((game / "setup.qx1").c_str(), 0644); }},
        {"a key file that is a folder",
         [](const fs::path& game) { fs::create_directory(game / "p1keys.qx1"); },
         "p1keys.qx1: is a folder", false,
         [](const fs::path& game) { fs::remove(game / "p1keys.qx1"); }},
        // The user's own folder of another user's files, as a shared game folder is.
        {"a folder the user cannot write",
         [](const fs::path& game) {
             chmod(game.c_str(), 0755);
             chmod((game / "setup.qx1").c_str(), 0644);
         },
         "setup.qx1: Permission denied", true, [](const fs::path&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asNobody && geteuid() != 0) {
            ADD_FAILURE() << "acting as another user needs root";
            continue;
        }
        TempFolder game{"qxunsaved-"}, scratch{"qxunsaved-"}, data{"qxunsaved-"};
        chmod(scratch.path().c_str(), 0777);
        chmod(data.path().c_str(), 0777);
        game.write("setup.qx1", kOldSetup);
        c.prepare(game.path());
        const std::map<std::string, std::string> before = contents(game.path());
        scratch.write("keys.txt", kSession);
        chmod((scratch / "keys.txt").c_str(), 0644);
        std::vector<std::string> launcher;
        if (c.asNobody)
            launcher = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        const ProgramResult run =
            runProgram("qxsetup", {}, game.path(), scratch.path(),
                       {"QX_VIDEO=headless", "QX_KEYS=" + (scratch / "keys.txt").string(),
                        "XDG_DATA_HOME=" + data.path().string()},
                       launcher);

        // Told at start: the first lines of stderr, before the session's work.
        EXPECT_EQ(run.err.find("qxsetup: EXIT AND SAVE cannot write " + std::string(c.told) + "\n"),
                  0u)
            << run.err;
        const fs::path unsaved = data / "qxtools" / "unsaved";
        EXPECT_NE(run.err.find("the settings will be kept in " + unsaved.string() + " instead."),
                  std::string::npos)
            << run.err;
        // The run-time error as ever, naming the file that failed.
        EXPECT_EQ(run.exitCode, 5) << run.err;
        EXPECT_NE(run.err.find("Runtime error 5 (file access denied): " +
                               std::string(c.told).substr(0, 10)),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(contents(game.path()), before) << "the game folder changed";

        // Kept, byte for byte, where stderr says.
        const fs::path kept = after(run.err, "The settings are kept in ", " (");
        ASSERT_FALSE(kept.empty()) << run.err;
        EXPECT_EQ(kept.parent_path(), unsaved);
        EXPECT_EQ(contents(kept), newSet);

        // The command it gives puts the set in place once the cause is mended.
        const std::string command = after(run.err, "can take them:\n", "\n");
        ASSERT_EQ(command.rfind("cp -- ", 0), 0u) << run.err;
        c.mend(game.path());
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(readFile(game / c.setupLandsIn), newSet["setup.qx1"]);
        EXPECT_EQ(readFile(game / "p1keys.qx1"), newSet["p1keys.qx1"]);
    }
}

// A folder whose set can be written is warned of by nothing, and the chooser shows its
// warning, before the setup screen starts, only where the set cannot be written.
TEST(SetupUnsaved, TheChooserWarnsBeforeTheSetupScreenStarts) {
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        TempFolder game{"qxunsaved-"}, scratch{"qxunsaved-"}, config{"qxunsaved-"};
        game.write("setup.qx1", kOldSetup);
        if (readOnly)
            chmod((game / "setup.qx1").c_str(), 0444);
        // USE THIS FOLDER, the warning (when there is one) and ESC there.
        scratch.write("keys.txt", "<Enter><Shot warned><Esc><Esc>");
        const ProgramResult run =
            runProgram("qxsetup", {"--choose"}, game.path(), scratch.path(),
                       {"QX_VIDEO=headless", "QX_KEYS=" + (scratch / "keys.txt").string(),
                        "QX_SHOTS=" + (scratch / "shots").string(),
                        "XDG_CONFIG_HOME=" + config.path().string()});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string screen = scratch.read("shots/warned.txt");
        EXPECT_EQ(screen.find("EXIT AND SAVE CANNOT WRITE HERE:") != std::string::npos, readOnly)
            << screen;
        EXPECT_EQ(screen.find("SETUP.QX1: IS READ-ONLY") != std::string::npos, readOnly) << screen;
        // Without a warning the setup screen started, and its ESC left it.
        EXPECT_EQ(screen.find("PLAYER 1 KEYS") != std::string::npos, !readOnly) << screen;
        EXPECT_EQ(game.read("setup.qx1"), kOldSetup);
    }
}

}  // namespace
}  // namespace qx::test
