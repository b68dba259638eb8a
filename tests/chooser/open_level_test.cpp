// qxeditor --open PATH, as file managers and "Open with" run it: the level in its own
// folder, whatever that folder's name, continued or started.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/chooser/chooser_test_support.h"

namespace qx {
namespace {

namespace fs = std::filesystem;
using test::levelText;
using test::readFile;
using test::writeFile;

// Serves twice: as the level laid down in the folder beforehand and as what a newly started level
// must hold afterwards, so one comparison covers both outcomes.
const std::string kLevel = levelText({"#1", "$1", "15", "10", "n"});

class OpenLevelTest : public testing::Test, public test::ChooserRun {
  protected:
    // The file with accented letters is really there, so a refusal of that name cannot be put down
    // to a missing file.
    OpenLevelTest() {
        fs::create_directories(folder);
        writeFile(folder / "castle.qx", kLevel);
        writeFile(folder / "\u00e9t\u00e9.qx", kLevel);
    }
    // Initialised from root, which comes from a base class and so exists before this member does.
    // The blank and the letters beyond ASCII are deliberate: the limits on a level's own name must
    // not be applied to the folder it lies in.
    const fs::path folder = root / "Spiel Ordner \u00c4\u00e9 \u00fcn\u00ef";
};

TEST_F(OpenLevelTest, ContinuesALevelOrStartsIt) {
    struct Case {
        std::string path;  // in folder
        std::string file;  // the level file afterwards
        bool continued;
    };
    // The name is matched without regard to case, so CASTLE.QX continues castle.qx. A level that
    // is not there is made in upper case, with .QX added where the path has no extension: neu
    // gives NEU.QX.
    const Case cases[] = {
        {"castle.qx", "castle.qx", true},
        {"CASTLE.QX", "castle.qx", true},
        {"Neu.qx", "NEU.QX", false},
        {"neu", "NEU.QX", false},
    };
    for (const Case& c : cases) {
        if (c.file.empty())
            continue;
        SCOPED_TRACE(c.path);
        // Started from another folder, as a file manager starts it.
        const std::string keys =
            c.continued ? "<Shot help><Enter>Q" : "<Shot help><Enter>!<Space>nQ";
        const test::ProgramResult result =
            run("qxeditor", {"--open", (folder / c.path).string()}, keys, aux.path());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(readFile(folder / c.file), kLevel);
        EXPECT_EQ(
            shotRow("help", 3).find(c.continued ? "(CONTINUED)" : "FILE:") != std::string::npos,
            true)
            << shotRow("help", 3);
        // Without this the file made for Neu.qx would still be there for neu, which would then be
        // continued instead of started.
        if (!c.continued)
            fs::remove(folder / c.file);
    }
    // Shows too that CASTLE.QX did not leave a second file beside castle.qx.
    EXPECT_EQ(test::folderContents(folder),
              (std::vector<std::string>{"castle.qx", "\u00e9t\u00e9.qx"}));
}

TEST_F(OpenLevelTest, APathOfNoLevelIsRefused) {
    // Each path breaks a different rule: a blank in the name, letters beyond ASCII, another
    // extension, 12 characters before the dot, a device name, a folder that does not exist, a
    // folder in place of a file, and no path at all.
    const std::string paths[] = {
        (folder / "my level.qx").string(),
        // The game reads no letter beyond ASCII, whether the level is there or not.
        (folder / "\u00e9t\u00e9.qx").string(),
        (folder / "ch\u00e2teau.qx").string(),
        (folder / "castle.lev").string(),
        (folder / "verylongname.qx").string(),
        (folder / "con.qx").string(),
        (root / "missing" / "castle.qx").string(),
        folder.string(),
        "",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const test::ProgramResult result =
            run("qxeditor", {"--open", path}, "<Enter>Q", aux.path());
        EXPECT_EQ(result.exitCode, 2);
        // rfind with position 0 can only match at the very start, so this asks whether the message
        // begins with the prefix.
        EXPECT_EQ(result.err.rfind("qxeditor: --open: ", 0), 0u) << result.err;
        EXPECT_EQ(test::folderContents(folder),
                  (std::vector<std::string>{"castle.qx", "\u00e9t\u00e9.qx"}));
    }
    // --open takes one path and goes with no other word, and --choose takes no level name; both
    // are refused with exit code 2.
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"--open", "a.qx", "b"},
                                               {"--open", "a.qx", "--choose"},
                                               {"--choose", "castle"},
                                               // The same rule for a name on the command line.
                                               {"ch\u00e2teau"},
                                               {"--continue", "\u00e9t\u00e9"}}) {
        const test::ProgramResult result = run("qxeditor", words, "<Enter>Q", aux.path());
        EXPECT_EQ(result.exitCode, 2) << words.back();
        // Looked for in aux because the program starts there, and a name without a folder would be
        // made there. The spelling is château with only its ASCII letters raised.
        EXPECT_FALSE(fs::exists(aux / "CH\u00e2TEAU.QX"));
    }
}

}  // namespace
}  // namespace qx
