/*
 * Turns a program's raw words into options and operands according to a CommandLineSyntax, and
 * prints the help, version and refusal texts built from the same syntax. runCommandLine drives it:
 * it gets the words, rewrites them for a desktop start, has readCommandLine read them, and calls
 * the program's run function only when that gives a CommandLine rather than an exit code. Reading
 * goes left to right and stops at the first word that settles the outcome; operands are counted
 * after the last word.
 */
#include "programs/command_line.h"

#include <algorithm>
#include <iostream>

#include "dos/escaped_text.h"
#include "hosts/common/host_os.h"
#include "pc/cp437.h"
#include "pc/machine.h"

namespace qx {
namespace {

constexpr std::string_view kHelp = "--help";
constexpr std::string_view kVersion = "--version";
constexpr std::string_view kEndOfOptions = "--";

// The options every program takes, listed in --help after its own.
constexpr CommandLineOption kCommonOptions[] = {
    {.name = kHelp, .valueName = {}, .help = "show this help and exit", .shortName = "-h"},
    {.name = kVersion, .valueName = {}, .help = "show the version number and exit"},
};

std::string optionUsage(const CommandLineOption& option) {
    std::string text(option.name);
    if (!option.valueName.empty()) {
        text += ' ';
        text += option.valueName;
    }
    return text;
}

// "qxeditor [--help] [--version] [--] NAME": the one line of a usage message.
std::string usageLine(const CommandLineSyntax& syntax) {
    std::string line = std::string(syntax.program);
    for (const CommandLineOption& option : kCommonOptions)
        line += " [" + optionUsage(option) + "]";
    for (const CommandLineOption& option : syntax.options)
        line += " [" + optionUsage(option) + "]";
    if (!syntax.operandName.empty())
        line += " [--] " + std::string(syntax.operandName);
    return line;
}

void writeHelp(const CommandLineSyntax& syntax, std::ostream& out) {
    out << "Usage: " << usageLine(syntax) << "\n\n" << syntax.summary << "\n\nOptions:\n";
    std::vector<CommandLineOption> all(syntax.options.begin(), syntax.options.end());
    all.insert(all.end(), std::begin(kCommonOptions), std::end(kCommonOptions));
    // "-h, --help" and "    --version": the long names in a column of their own.
    auto leftColumn = [](std::string_view shortName, std::string_view longName) {
        std::string left = shortName.empty() ? "    " : std::string(shortName) + ", ";
        return left + std::string(longName);
    };
    // The width starts from the "--" row and grows to the widest option, so the unsigned
    // subtraction in writeRow cannot wrap below zero. With "    --continue NAME" (19 characters)
    // as the widest, "-h, --help" (10) is followed by 19 - 10 + 2 = 11 blanks.
    size_t width = leftColumn({}, kEndOfOptions).size();
    for (const CommandLineOption& option : all)
        width = std::max(width, leftColumn(option.shortName, optionUsage(option)).size());
    auto writeRow = [&](const std::string& left, std::string_view help) {
        out << "  " << left << std::string(width - left.size() + 2, ' ') << help << "\n";
    };
    for (const CommandLineOption& option : all)
        writeRow(leftColumn(option.shortName, optionUsage(option)), option.help);
    if (!syntax.operandName.empty()) {
        writeRow(leftColumn({}, kEndOfOptions), "take every later word as " +
                                                    std::string(syntax.operandName) +
                                                    ", even one that begins with \"-\"");
    }
    if (!syntax.details.empty())
        out << "\n" << syntax.details;
    out.flush();
}

// The option of that name (long or short), the program's own or a common one, if there is
// one.
const CommandLineOption* findOption(const CommandLineSyntax& syntax, std::string_view name) {
    auto named = [&](const CommandLineOption& option) {
        return option.name == name || (!option.shortName.empty() && option.shortName == name);
    };
    // The pointer given refers into the array behind syntax.options or into kCommonOptions, so it
    // is valid only while that array lives; null means that neither has the name.
    auto own = std::find_if(syntax.options.begin(), syntax.options.end(), named);
    if (own != syntax.options.end())
        return &*own;
    auto common = std::find_if(std::begin(kCommonOptions), std::end(kCommonOptions), named);
    return common == std::end(kCommonOptions) ? nullptr : &*common;
}

// How many words DOS makes of the operands: they are joined with blanks into one command
// line, so a word holding a blank counts as two.
size_t dosWordCount(const std::vector<std::string>& operands) {
    // Each operand is converted before the split, so that the words are counted in code page 437
    // text and not in UTF-8. The single operand "MY LEVEL" gives 2, over the limit when
    // maxOperands is 1.
    std::string line;
    for (const std::string& operand : operands) {
        if (!line.empty())
            line.push_back(' ');
        line += utf8ToCp437(operand);
    }
    return splitCommandLine(line).size();
}

// Returns the exit code so that a caller can refuse and leave in one statement; in readCommandLine
// that int becomes the variant's second alternative.
int refuse(const CommandLineSyntax& syntax, std::ostream& err, const std::string& problem) {
    err << syntax.program << ": " << problem << "; usage: " << usageLine(syntax) << "\n";
    err.flush();
    return kUsageExitCode;
}

}  // namespace

// The name must be the long one, since readCommandLine stores that even when the short form was
// typed.
bool CommandLine::has(std::string_view name) const {
    return std::any_of(options.begin(), options.end(),
                       [&](const auto& option) { return option.first == name; });
}

std::optional<std::string> CommandLine::value(std::string_view name) const {
    // Searches from the back so that the last use wins: "--open A --open B" gives "B". An option
    // that takes no value was stored with an empty string, so it gives that and not nullopt.
    for (auto option = options.rbegin(); option != options.rend(); ++option) {
        if (option->first == name)
            return option->second;
    }
    return std::nullopt;
}

int refuseCommandLine(const CommandLineSyntax& syntax, std::ostream& err,
                      const std::string& problem) {
    return refuse(syntax, err, problem);
}

std::variant<CommandLine, int> readCommandLine(const CommandLineSyntax& syntax,
                                               std::span<const std::string> words,
                                               std::ostream& out, std::ostream& err) {
    CommandLine commandLine;
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // The empty test must come before front(), which is undefined on an empty string; an empty
        // word is thus an operand. After "--" every word lands here, a second "--" included.
        if (optionsEnded || word.empty() || word.front() != '-') {
            commandLine.operands.push_back(word);
            continue;
        }
        if (word == kEndOfOptions) {
            optionsEnded = true;
            continue;
        }
        // "--name=value" or "--name value" for an option that takes a value.
        const size_t equals = word.find('=');
        // Without a "=", equals is npos and substr takes the whole word. Only the first "="
        // divides, so "--open=a=b" gives the name "--open" and the value "a=b".
        const std::string given = word.substr(0, equals);
        const CommandLineOption* option = findOption(syntax, given);
        if (option == nullptr)
            return refuse(syntax, err, "unknown option \"" + escapedText(given) + "\"");
        if (option->valueName.empty() && equals != std::string::npos)
            return refuse(syntax, err, "the option " + escapedText(given) + " takes no value");
        const std::string name(option->name);
        // Help wins over whatever follows it, but not over an earlier fault: "--help --bad" prints
        // the help, "--bad --help" is refused. Surplus operands do not prevent it, as they are not
        // counted yet.
        if (name == kHelp) {
            writeHelp(syntax, out);
            return 0;
        }
        if (name == kVersion) {
            out << syntax.program << " (qxtools) " << programVersion() << "\n";
            out.flush();
            return 0;
        }
        if (option->valueName.empty()) {
            commandLine.options.emplace_back(name, std::string());
        } else if (equals != std::string::npos) {
            commandLine.options.emplace_back(name, word.substr(equals + 1));
        } else if (i + 1 < words.size()) {
            // The next word is taken as the value even if it begins with "-", and ++i keeps the
            // loop from reading it again.
            commandLine.options.emplace_back(name, words[++i]);
        } else {
            return refuse(syntax, err,
                          "the option " + given + " needs its " + std::string(option->valueName));
        }
    }
    if (dosWordCount(commandLine.operands) > syntax.maxOperands) {
        std::string given;
        for (const std::string& operand : commandLine.operands)
            given += " \"" + escapedText(operand) + "\"";
        if (syntax.maxOperands == 0)
            return refuse(syntax, err, "unexpected" + given);
        const std::string allowed = syntax.maxOperands == 1
                                        ? "one " + std::string(syntax.operandName) + " only"
                                        : "at most " + std::to_string(syntax.maxOperands) + " " +
                                              std::string(syntax.operandName);
        return refuse(syntax, err, allowed + ", not" + given);
    }
    return commandLine;
}

std::vector<std::string> desktopStartWords(const CommandLineSyntax& syntax,
                                           std::vector<std::string> words) {
    if (words.empty() && !syntax.desktopChooseOption.empty())
        return {std::string(syntax.desktopChooseOption)};
    // Option and path stay two words, so readCommandLine takes the path as it stands, "="
    // included. With qxeditor's syntax the one word "CASTLE.QX" becomes "--open" and "CASTLE.QX";
    // two or more words pass unchanged.
    if (words.size() == 1 && !words.front().starts_with('-') && !syntax.desktopOpenOption.empty())
        return {std::string(syntax.desktopOpenOption), words.front()};
    return words;
}

int runCommandLine(const CommandLineSyntax& syntax, int argc, char** argv,
                   const std::function<int(const CommandLine&)>& run) {
    prepareConsole();
    std::vector<std::string> words = commandLineWords(argc, argv);
    if (startedFromDesktop())
        words = desktopStartWords(syntax, std::move(words));
    // readCommandLine only borrows the words through a span, so the vector must outlive the call;
    // the CommandLine it gives holds its own strings.
    std::variant<CommandLine, int> read = readCommandLine(syntax, words, std::cout, std::cerr);
    if (const int* exitCode = std::get_if<int>(&read))
        return *exitCode;
    return run(std::get<CommandLine>(read));
}

std::string_view programVersion() {
    return QX_VERSION;
}

}  // namespace qx
