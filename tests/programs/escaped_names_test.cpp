// Names, words of the command line and environment values that the programs print reach the
// terminal escaped, whichever program prints them and on whichever stream: a level named
// with terminal escapes cannot take over the terminal of whoever checks it.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

namespace qx {
namespace {

// A file name that, printed raw, would set the terminal's title, clear its screen and turn
// its text red (CSI in its one-byte form too).
const std::string kHostileName =
    "\x1B]0;PWNED\x07\x1B[2J\x9B"
    "31mX.QX";
// The same name as it is shown.
const std::string kShownName = "\\x1B]0;PWNED\\x07\\x1B[2J\\x9B31mX.QX";

struct PrintedNameCase {
    const char* what;
    const char* program;
    std::vector<std::string> words;
    std::vector<std::string> environment;
};

void PrintTo(const PrintedNameCase& c, std::ostream* out) {
    *out << c.what;
}

// The byte that would reach the terminal raw, if any: a control character other than a
// line end, DEL, or a byte of the hostile name above 0x7F.
std::string rawByteIn(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F || byte == 0x9B)
            return std::to_string(byte);
    }
    return {};
}

class EscapedNamesTest : public testing::TestWithParam<PrintedNameCase> {
  protected:
    EscapedNamesTest() {
        work.write(kHostileName, "#1\r\n");
        work.write("plain-file", "");
        work.write(kHostileName + ".keys", "<NoSuchKey>");
    }

    // "{name}" in a word or an environment value stands for the hostile name, "{work}" for
    // the work folder.
    std::string filledIn(std::string text) const {
        for (const auto& [mark, value] :
             {std::pair<std::string, std::string>{"{name}", kHostileName},
              {"{work}", work.path().string()}}) {
            for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
                text.replace(at, mark.size(), value);
        }
        return text;
    }

    test::TempFolder work{"escaped-names-"};
    test::TempFolder aux{"escaped-names-"};
};

TEST_P(EscapedNamesTest, NameIsShownEscaped) {
    const PrintedNameCase& c = GetParam();
    std::vector<std::string> words, environment;
    for (const std::string& word : c.words)
        words.push_back(filledIn(word));
    for (const std::string& entry : c.environment)
        environment.push_back(filledIn(entry));
    const test::ProgramResult result =
        test::runProgram(c.program, words, work.path(), aux.path(), environment);
    ASSERT_NE(result.exitCode, -1) << "could not run " << c.program;
    const std::string printed = result.out + result.err;
    EXPECT_EQ(rawByteIn(printed), "") << c.what << " printed a raw byte:\n" << printed;
    EXPECT_NE(printed.find(kShownName), std::string::npos)
        << c.what << " does not show the name escaped:\n"
        << printed;
}

INSTANTIATE_TEST_SUITE_P(
    EveryProgram, EscapedNamesTest,
    testing::Values(
        PrintedNameCase{"qxlevel check", "qxlevel", {"check", "{name}"}, {}},
        PrintedNameCase{"qxlevel info", "qxlevel", {"info", "{name}"}, {}},
        PrintedNameCase{"qxlevel render", "qxlevel", {"render", "{name}"}, {}},
        PrintedNameCase{
            "qxlevel render --sheet", "qxlevel", {"render", "--sheet", "sheet.png", "{name}"}, {}},
        PrintedNameCase{"qxlevel on a missing file", "qxlevel", {"check", "missing{name}"}, {}},
        PrintedNameCase{"qxlevel unknown command", "qxlevel", {"{name}"}, {}},
        PrintedNameCase{"qxlevel unknown option", "qxlevel", {"check", "--{name}"}, {}},
        PrintedNameCase{"qxlevel bad --size", "qxlevel", {"render", "--size={name}", "x.qx"}, {}},
        PrintedNameCase{"qxlevel bad output folder",
                        "qxlevel",
                        {"render", "-o", "plain-file/{name}", "{name}"},
                        {}},
        PrintedNameCase{
            "qxlevel --background", "qxlevel", {"render", "--background", "{name}", "{name}"}, {}},
        PrintedNameCase{"qxeditor --open", "qxeditor", {"--open", "{name}"}, {}},
        PrintedNameCase{"qxeditor --open in a missing folder",
                        "qxeditor",
                        {"--open", "missing{name}/A.QX"},
                        {}},
        PrintedNameCase{"qxeditor two names", "qxeditor", {"{name}"}, {}},
        PrintedNameCase{"qxeditor unknown option", "qxeditor", {"--{name}"}, {}},
        PrintedNameCase{"qxsetup unexpected word", "qxsetup", {"{name}"}, {}},
        PrintedNameCase{"QX_KEYS missing",
                        "qxeditor",
                        {"A"},
                        {"QX_VIDEO=headless", "QX_KEYS={work}/missing{name}"}},
        PrintedNameCase{"QX_KEYS malformed",
                        "qxeditor",
                        {"A"},
                        {"QX_VIDEO=headless", "QX_KEYS={work}/{name}.keys"}},
        PrintedNameCase{
            "QX_SHOTS not a folder",
            "qxsetup",
            {},
            {"QX_VIDEO=headless", "QX_KEYS=/dev/null", "QX_SHOTS={work}/plain-file/{name}"}},
        PrintedNameCase{"QX_VIDEO", "qxsetup", {}, {"QX_VIDEO={name}"}},
        PrintedNameCase{"QX_GUIDES",
                        "qxeditor",
                        {"A"},
                        {"QX_VIDEO=headless", "QX_KEYS=/dev/null", "QX_GUIDES={name}"}}),
    [](const testing::TestParamInfo<PrintedNameCase>& info) {
        std::string name;
        for (const char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// A level name with bytes beyond ASCII is refused as no name the game reads, and the refusal
// shows it escaped too.
TEST(EscapedNameBeyondAsciiTest, EditorRefusalShowsTheNameEscaped) {
    test::TempFolder work{"escaped-names-"};
    test::TempFolder aux{"escaped-names-"};
    const test::ProgramResult result = test::runProgram("qxeditor",
                                                        {"\x1B[2J\x9B"
                                                         "31mX.QX"},
                                                        work.path(), aux.path());
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_EQ(rawByteIn(result.out + result.err), "") << "a raw byte:\n" << result.err;
    EXPECT_NE(result.err.find("\"\\x1B[2J\\x9B31mX.QX\": "), std::string::npos) << result.err;
}

}  // namespace
}  // namespace qx
