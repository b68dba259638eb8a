#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qx {

// An option a program takes besides --help and --version, such as "--continue NAME".
struct CommandLineOption {
    std::string_view name;       // with its dashes: "--continue"
    std::string_view valueName;  // "NAME" when the option takes a value; empty when it takes none
    std::string_view help;       // one line for --help
    std::string_view shortName = {};  // "-h" for --help; empty when the option has none
};

// What a program's command line may hold, for reading it and for --help.
struct CommandLineSyntax {
    std::string_view program;                    // "qxeditor"
    std::string_view operandName;                // "NAME"; empty when the program takes no operand
    size_t maxOperands = 0;                      // counted as DOS splits the command line
    std::string_view summary;                    // what the program does, after the usage lines
    std::span<const CommandLineOption> options;  // the program's own options
    std::string_view details;                    // keys, exit codes, environment: the end of --help
    // A program started from the desktop (startedFromDesktop) without words runs as with
    // this option; with one word that is no option, as with openOption and that word.
    // Empty: such a start is read as any other.
    std::string_view desktopChooseOption = {};
    std::string_view desktopOpenOption = {};
};

// A command line that lets the program run: the options given (in order, with their
// values) and the operands, which make the DOS command line.
struct CommandLine {
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> operands;

    bool has(std::string_view name) const;
    // The value of the last use of the option, if it was given.
    std::optional<std::string> value(std::string_view name) const;
};

// Exit code of a command line that is refused (an unknown option, a missing value, too
// many operands).
inline constexpr int kUsageExitCode = 2;

// Reads the words after the program's name. --help (or -h) prints the help on out, --version the
// program's name and version on out; both give exit code 0, and the program does nothing
// else. "--" makes every later word an operand. Any other word beginning with "-" that is
// not one of the program's options, an option without its value, and more operands than
// the program takes are refused with one line on err and kUsageExitCode. Gives either the
// command line to run with or the exit code of a run that ends here.
std::variant<CommandLine, int> readCommandLine(const CommandLineSyntax& syntax,
                                               std::span<const std::string> words,
                                               std::ostream& out, std::ostream& err);

// Refuses a command line for a reason the syntax alone does not show, as readCommandLine
// refuses one: the program's name, the problem and the usage line on err. Gives
// kUsageExitCode.
int refuseCommandLine(const CommandLineSyntax& syntax, std::ostream& err,
                      const std::string& problem);

// The words a program started from the desktop runs with: words as they are, or, as the
// syntax says, its chooser's option (no words) or its open option with the one word.
std::vector<std::string> desktopStartWords(const CommandLineSyntax& syntax,
                                           std::vector<std::string> words);

// The whole main of a program of this syntax: reads the words of argv after the program's
// name (those of desktopStartWords when it was started from the desktop) and, unless the command
// line ends the program there, gives what run gives.
int runCommandLine(const CommandLineSyntax& syntax, int argc, char** argv,
                   const std::function<int(const CommandLine&)>& run);

// The version of qxtools the programs are built from.
std::string_view programVersion();

}  // namespace qx
