// The command line both programs read before the DOS command line is made.
#include "programs/command_line.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace qx {
namespace {

// A program with an option that takes a value, as the editor's own options do.
constexpr std::array<CommandLineOption, 2> kOptions = {{
    {.name = "--continue", .valueName = "NAME", .help = "go on with level NAME"},
    {.name = "--quiet", .valueName = {}, .help = "say less"},
}};

// At most one operand, one option with a value and one without, so a single syntax reaches the
// operand limit, both kinds of option and both desktop rules.
constexpr CommandLineSyntax kEditorLike = {
    .program = "qxtest",
    .operandName = "NAME",
    .maxOperands = 1,
    .summary = "Tests the command line.",
    .options = kOptions,
    .details = "More about it.\n",
    .desktopChooseOption = "--quiet",
    .desktopOpenOption = "--continue",
};

// The opposite end: with no operand name the usage line ends after [--version], and the help has
// no row for "--".
constexpr CommandLineSyntax kNoOperands = {
    .program = "qxbare",
    .operandName = {},
    .maxOperands = 0,
    .summary = "Takes nothing.",
    .options = {},
    .details = {},
};

// What one reading gave: the parsed words or an exit code, with the text sent to each stream.
struct Outcome {
    // Holds a CommandLine when the program should go on, and an exit code when the run is over, be
    // it by help, version or a refusal.
    std::variant<CommandLine, int> read;
    std::string out;
    std::string err;
};

// Reads into string streams instead of the real ones, so a test can compare the output byte for
// byte.
Outcome readWords(const CommandLineSyntax& syntax, const std::vector<std::string>& words) {
    std::ostringstream out, err;
    auto read = readCommandLine(syntax, words, out, err);
    return {std::move(read), out.str(), err.str()};
}

// Gives -1 when the words were accepted, which matches neither 0 nor the usage code, so a
// comparison with either fails plainly.
int exitCodeOf(const Outcome& outcome) {
    const int* code = std::get_if<int>(&outcome.read);
    return code ? *code : -1;
}

TEST(CommandLineTest, OperandsAndOptionsThatLetTheProgramRun) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> operands;
        std::vector<std::pair<std::string, std::string>> options;
    };
    // The first "--" ends the options and is dropped itself, so "--" "--" leaves one operand "--".
    // An option with a value takes the next word even if it begins with a dash, and the form with
    // "=" may give an empty value. The limit of one operand counts DOS words: "castle" with " "
    // passes although two operands are kept.
    const Case cases[] = {
        {{}, {}, {}},
        {{"castle"}, {"castle"}, {}},
        {{"--", "-x"}, {"-x"}, {}},
        {{"--", "--help"}, {"--help"}, {}},
        {{"--", "--"}, {"--"}, {}},
        {{"castle", "--"}, {"castle"}, {}},
        {{""}, {""}, {}},
        {{"--continue", "old", "new"}, {"new"}, {{"--continue", "old"}}},
        {{"--continue=old"}, {}, {{"--continue", "old"}}},
        {{"--continue", "-dash"}, {}, {{"--continue", "-dash"}}},
        {{"--continue="}, {}, {{"--continue", ""}}},
        {{"new", "--quiet"}, {"new"}, {{"--quiet", ""}}},
        // A word holding only blanks makes no DOS word.
        {{"castle", " "}, {"castle", " "}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const Outcome outcome = readWords(kEditorLike, c.words);
        const CommandLine* commandLine = std::get_if<CommandLine>(&outcome.read);
        // A null pointer here means the words were refused; the assertion stops before the pointer
        // is used and shows the message.
        ASSERT_NE(commandLine, nullptr) << outcome.err;
        EXPECT_EQ(commandLine->operands, c.operands);
        EXPECT_EQ(commandLine->options, c.options);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "");
    }
}

TEST(CommandLineTest, RefusalsGiveOneUsageLineOnStandardErrorAndExitCodeTwo) {
    struct Case {
        const CommandLineSyntax* syntax;
        std::vector<std::string> words;
        std::string problem;
    };
    // Options match in full and by case, so "--hel" and "-H" are unknown. A word is split at "="
    // before the lookup, which is why "--bogus=1" is reported as "--bogus". The single word "a b"
    // is one operand but two DOS words, so it breaks the limit of one just as "a" "b" does, and
    // the message quotes the words as they were given.
    const Case cases[] = {
        {&kEditorLike, {"-x"}, "unknown option \"-x\""},
        {&kEditorLike, {"-"}, "unknown option \"-\""},
        {&kEditorLike, {"--hel"}, "unknown option \"--hel\""},
        {&kEditorLike, {"-H"}, "unknown option \"-H\""},
        {&kEditorLike, {"-help"}, "unknown option \"-help\""},
        {&kEditorLike, {"-h=yes"}, "the option -h takes no value"},
        {&kEditorLike, {"castle", "--bogus=1"}, "unknown option \"--bogus\""},
        {&kEditorLike, {"--help=yes"}, "the option --help takes no value"},
        {&kEditorLike, {"--quiet=1"}, "the option --quiet takes no value"},
        {&kEditorLike, {"--continue"}, "the option --continue needs its NAME"},
        {&kEditorLike, {"a", "b"}, "one NAME only, not \"a\" \"b\""},
        {&kEditorLike, {"a b"}, "one NAME only, not \"a b\""},
        {&kEditorLike, {"--", "a", "-b"}, "one NAME only, not \"a\" \"-b\""},
        {&kNoOperands, {"setup.qx1"}, "unexpected \"setup.qx1\""},
        {&kNoOperands, {"--", "x"}, "unexpected \"x\""},
        {&kNoOperands, {"--continue", "x"}, "unknown option \"--continue\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const Outcome outcome = readWords(*c.syntax, c.words);
        EXPECT_EQ(exitCodeOf(outcome), kUsageExitCode);
        EXPECT_EQ(outcome.out, "");
        // The usage line puts --help and --version before the program's own options, the reverse
        // of the order in the help's column.
        const std::string usage = c.syntax == &kEditorLike
                                      ? "qxtest [--help] [--version] [--continue NAME] "
                                        "[--quiet] [--] NAME"
                                      : "qxbare [--help] [--version]";
        // The whole of standard error is compared, so a second line or a missing line end fails
        // too.
        EXPECT_EQ(outcome.err,
                  std::string(c.syntax->program) + ": " + c.problem + "; usage: " + usage + "\n");
    }
}

TEST(CommandLineTest, HelpAndVersionEndTheRunWithExitCodeZeroWhereverTheyStand) {
    // Each list but the shortest holds something besides the help option; "-x" after it and the
    // surplus operand before it would be refused alone, so help wins over errors on either side.
    const std::vector<std::string> helps[] = {
        {"--help"}, {"castle", "--help"}, {"--help", "-x"}, {"a", "b", "--help"},
        {"-h"},     {"castle", "-h"},     {"-h", "-x"}};
    for (const auto& words : helps) {
        SCOPED_TRACE(::testing::PrintToString(words));
        const Outcome outcome = readWords(kEditorLike, words);
        EXPECT_EQ(exitCodeOf(outcome), 0);
        EXPECT_EQ(outcome.err, "");
        // rfind with position 0 can match only at the very start, so a result of 0 means that the
        // output begins with this text.
        EXPECT_EQ(outcome.out.rfind("Usage: qxtest [--help] [--version] [--continue NAME] "
                                    "[--quiet] [--] NAME\n\nTests the command line.\n",
                                    0),
                  0u)
            << outcome.out;
    }
    // The operand in front shows that --version, like help, is found after other words.
    const Outcome version = readWords(kEditorLike, {"x", "--version"});
    EXPECT_EQ(exitCodeOf(version), 0);
    EXPECT_EQ(version.out, "qxtest (qxtools) " + std::string(QX_PROJECT_VERSION) + "\n");
    EXPECT_EQ(version.err, "");
}

TEST(CommandLineTest, HelpListsEveryOptionInAColumn) {
    // The column is as wide as the longest entry: "--continue NAME" sets it here, and "--version"
    // in the bare program below, where the help texts move left. Long names are indented by the
    // width of "-h, " so that they line up with --help.
    EXPECT_EQ(readWords(kEditorLike, {"--help"}).out,
              "Usage: qxtest [--help] [--version] [--continue NAME] [--quiet] [--] NAME\n"
              "\n"
              "Tests the command line.\n"
              "\n"
              "Options:\n"
              "      --continue NAME  go on with level NAME\n"
              "      --quiet          say less\n"
              "  -h, --help           show this help and exit\n"
              "      --version        show the version number and exit\n"
              "      --               take every later word as NAME, even one that begins "
              "with \"-\"\n"
              "\n"
              "More about it.\n");
    EXPECT_EQ(readWords(kNoOperands, {"--help"}).out,
              "Usage: qxbare [--help] [--version]\n"
              "\n"
              "Takes nothing.\n"
              "\n"
              "Options:\n"
              "  -h, --help     show this help and exit\n"
              "      --version  show the version number and exit\n");
}

TEST(CommandLineTest, TheLastValueOfAnOptionCounts) {
    // The two spellings are mixed to show that both feed the same option: "b" from the "=" form
    // replaces "a" from the separate word.
    const Outcome outcome = readWords(kEditorLike, {"--continue", "a", "--continue=b"});
    const CommandLine& commandLine = std::get<CommandLine>(outcome.read);
    EXPECT_TRUE(commandLine.has("--continue"));
    EXPECT_FALSE(commandLine.has("--quiet"));
    EXPECT_EQ(commandLine.value("--continue"), "b");
    // An option that was not given has no value at all, unlike one given as "--continue=", whose
    // value is the empty string.
    EXPECT_EQ(commandLine.value("--quiet"), std::nullopt);
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// A start from the desktop: no words is the chooser's option, one word (a dropped file) the
// open option with it; anything else, and a program without such options, is left as given.
TEST(CommandLineTest, ADesktopStartGetsTheChooserOrOpensTheOneWord) {
    using Words = std::vector<std::string>;
    // The words the desktop hands over, and those the program should then read as its command
    // line.
    struct Case {
        const CommandLineSyntax* syntax;
        Words given;
        Words run;
    };
    // One word counts as a file only if it is no option, so "--help" stays as it is. The path with
    // a blank must remain one word after --continue, or it would be read as two names.
    const Case cases[] = {
        {&kEditorLike, {}, {"--quiet"}},
        {&kEditorLike, {"C:\\My Levels\\castle.qx"}, {"--continue", "C:\\My Levels\\castle.qx"}},
        {&kEditorLike, {"--help"}, {"--help"}},
        {&kEditorLike, {"a.qx", "b.qx"}, {"a.qx", "b.qx"}},
        {&kNoOperands, {}, {}},
        {&kNoOperands, {"x"}, {"x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.given));
        // Only the rewriting is tested here; its result is not passed on to readCommandLine.
        EXPECT_EQ(desktopStartWords(*c.syntax, c.given), c.run);
    }
}

}  // namespace
}  // namespace qx
