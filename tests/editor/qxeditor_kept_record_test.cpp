// A record the level file cannot take (a full disk) is kept with the level in the user's
// data folder, where stderr says, with the command that puts it in place; the level file
// keeps its whole records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/editor/editor_test_support.h"
#include "tests/support/program_run.h"

namespace qx {
namespace {

using test::levelText;
using test::readFile;
using test::TempFolder;

std::string after(const std::string& text, const std::string& marker, const std::string& stop) {
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return {};
    const size_t start = at + marker.size();
    return text.substr(start, text.find(stop, start) - start);
}

TEST(KeptLevelRecord, ARecordTheDiskCannotTakeIsKeptWithTheLevel) {
    TempFolder work{"qxkept-"}, aux{"qxkept-"}, data{"qxkept-"};
    test::installBackground(work.path());
    const std::string old = levelText({"#1", "#2", "15", "10", "$1", "25", "20", "n"});
    test::writeFile(work / "CASTLE.QX", old);
    const std::string script = "<Enter>3<Right><Space>Q";
    aux.write("keys.txt", script);
    // Every write to the level file fails as on a full disk; the kept copy's do not.
    const std::string level = (work / "CASTLE.QX").string();
    const std::vector<std::string> launcher = test::straceLauncher(
        (aux / "strace.log").string(),
        {"-P", level, "-e", "trace=write,pwrite64", "-e", "inject=write,pwrite64:error=ENOSPC"});
    const test::ProgramResult run =
        test::runProgram("qxeditor", {"--continue", "castle"}, work.path(), aux.path(),
                         {"QX_VIDEO=headless", "QX_KEYS=" + (aux / "keys.txt").string(),
                          "XDG_DATA_HOME=" + data.path().string()},
                         launcher);
    EXPECT_EQ(run.exitCode, 101) << run.err;
    EXPECT_NE(run.err.find("Runtime error 101 (disk write error): CASTLE.QX: No space left on "
                           "device\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(readFile(work / "CASTLE.QX"), old) << "the level keeps its whole records";

    const std::filesystem::path kept =
        after(run.err, "The level and the record it could not take are kept in ", " (");
    ASSERT_FALSE(kept.empty()) << run.err;
    EXPECT_EQ(kept.parent_path(), data / "qxtools" / "unsaved");
    EXPECT_EQ(readFile(kept / "CASTLE.QX"), old + levelText({"#3"}));

    const std::string command = after(run.err, "can take them:\n", "\n");
    ASSERT_EQ(command.rfind("cp -- ", 0), 0u) << run.err;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(readFile(work / "CASTLE.QX"), old + levelText({"#3"}));
}

}  // namespace
}  // namespace qx
