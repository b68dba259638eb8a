// A file that plainly is no level is refused from its first bytes, however large it is:
// every reader of levels stops there, so that a 4 GiB file of zeros costs what a small one
// does.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

namespace qx {
namespace {

constexpr uintmax_t kFourGiB = uintmax_t{4} << 30;
// Far more than the programs read of anything else (key scripts, the background picture),
// far less than the file.
constexpr long long kMostBytesRead = 8 << 20;

struct NoLevelCase {
    const char* what;
    const char* program;
    std::vector<std::string> words;
    bool headless;
};

void PrintTo(const NoLevelCase& c, std::ostream* out) {
    *out << c.what;
}

class EarlyRefusalTest : public testing::TestWithParam<NoLevelCase> {
  protected:
    test::TempFolder work{"early-refusal-"};
    test::TempFolder aux{"early-refusal-"};
};

TEST_P(EarlyRefusalTest, FourGibibytesOfZerosAreRefusedFromTheirFirstBytes) {
    const NoLevelCase& c = GetParam();
    // Sparse: no disk space is taken, and reading it all would still take seconds.
    work.write("S.QX", "");
    std::filesystem::resize_file(work / "S.QX", kFourGiB);
    const test::ProgramResult result =
        c.headless ? test::runHeadless(c.program, c.words, "", work.path(), aux.path())
                   : test::runProgram(c.program, c.words, work.path(), aux.path());
    ASSERT_NE(result.exitCode, -1) << "could not run " << c.program;
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE((result.out + result.err).find("not a level file: it begins with \"\\x00\\x00"),
              std::string::npos)
        << result.out << result.err;
    ASSERT_NE(result.bytesRead, -1) << "the system does not count the bytes read";
    EXPECT_LT(result.bytesRead, kMostBytesRead) << c.what << " read on after the first bytes";
}

INSTANTIATE_TEST_SUITE_P(
    EveryReader, EarlyRefusalTest,
    testing::Values(NoLevelCase{"qxlevel_check", "qxlevel", {"check", "S.QX"}, false},
                    NoLevelCase{"qxlevel_info", "qxlevel", {"info", "S.QX"}, false},
                    NoLevelCase{"qxlevel_thumbnail",
                                "qxlevel",
                                {"render", "--size", "128", "-o", "s.png", "S.QX"},
                                false},
                    NoLevelCase{"qxeditor_continue", "qxeditor", {"--continue", "s"}, true}),
    [](const testing::TestParamInfo<NoLevelCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace qx
