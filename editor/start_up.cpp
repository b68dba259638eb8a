#include "editor/start_up.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dos/console.h"
#include "dos/dos_errors.h"
#include "dos/dos_names.h"
#include "dos/keyboard.h"
#include "dos/os/os_save.h"
#include "dos/program_end.h"
#include "dos/text_cursor.h"
#include "editor/editor_state.h"
#include "editor/editor_status.h"
#include "editor/level_file.h"
#include "editor/level_reader.h"
#include "graphics/vga.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace qx {
namespace {

constexpr size_t kMaxNameLength = 8;
constexpr unsigned kStartPauseMs = 500;
// A level that cannot be continued shows this many of its problems; qxlevel check lists all.
constexpr size_t kProblemsShownOnRefusal = 3;

constexpr std::string_view kTitle =
    "                     BLORVIK-ZAP  LEVEL-EDITOR  v1.0                          ";

struct HelpLine {
    std::string_view text;
    uint8_t color;
};

// Rows 5 to 16 of the help screen, after the file line and an empty row.
constexpr std::array<HelpLine, 12> kHelpLines = {{
    {" KEYS:", kWhite},
    {" A,B,C.........Select set of bricks", kYellow},
    {" 1-7...........Select brick color", kYellow},
    {" 0.............Black brick", kYellow},
    {" ARROW KEYS....Move position", kYellow},
    {" SHIFT + 1.....Set player one startposition", kYellow},
    {" SHIFT + 2.....Set player two startposition", kYellow},
    {" SPACE.........Place brick / startposition + direction (N,S,E,W)", kYellow},
    {" Q.............Exit and save", kYellow},
    {" ESC...........Exit without saving", kYellow},
    {"", kYellow},
    {" PRESS ENTER TO BEGIN...", kLightGreen},
}};

std::string_view trimmed(std::string_view text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A refusal line: on the text screen, and to the person running the program, who may no
// longer see that screen once the program has ended.
void writeRefusalLine(Machine& machine, std::string_view text) {
    writeText(machine, text);
    writeLineEnd(machine);
    machine.host.userMessage(trimmed(text), /*isError=*/true);
}

// A refusal is a failure for whoever started the editor, so it ends with an exit code that
// says which one: a script that runs the editor must not take it for a level made.
[[noreturn]] void endRefusal(Machine& machine, int exitCode) {
    setTextColor(machine, kLightGray);
    setTextBackground(machine, kBlack);
    showTextCursor(machine);
    halt(machine, exitCode);
}

[[noreturn]] void refuseMissingName(Machine& machine) {
    setTextColor(machine, kWhite);
    setTextBackground(machine, kBlack);
    writeLineEnd(machine);
    writeRefusalLine(machine, " NO FILE NAME SPECIFIED!");
    writeLineEnd(machine);
    writeRefusalLine(machine, " USE: QXEDITOR \"FILENAME\" ");
    writeLineEnd(machine);
    endRefusal(machine, kNoLevelNameExitCode);
}

// The first lines of a refusal about the level file: a blank row, then "ERROR: FILE" and
// the file's name with what is wrong with it, in white.
void writeFileRefusal(Machine& machine, const std::string& levelFileName,
                      std::string_view problem) {
    setTextColor(machine, kWhite);
    setTextBackground(machine, kBlack);
    writeLineEnd(machine);
    writeRefusalLine(machine, "ERROR: FILE \"" + levelFileName + "\" " + std::string(problem));
    writeLineEnd(machine);
}

[[noreturn]] void refuseExistingFile(Machine& machine, const std::string& levelFileName) {
    writeFileRefusal(machine, levelFileName, "ALLREADY EXISTS !  ");
    // Told to the person only; the screen shows what the DOS editor showed.
    machine.host.userMessage("To go on editing it: qxeditor --continue " + namePart(levelFileName),
                             /*isError=*/true);
    endRefusal(machine, kErrorFileExists);
}

[[noreturn]] void refuseLevelInUse(Machine& machine, const std::string& levelFileName) {
    writeFileRefusal(machine, levelFileName, "IS OPEN IN ANOTHER EDITOR !  ");
    machine.host.userMessage(
        "One editor at a time edits a level: leave the other one first (Q "
        "keeps the level, ESC leaves it as it was).",
        /*isError=*/true);
    endRefusal(machine, kErrorSharingViolation);
}

[[noreturn]] void refuseMissingFile(Machine& machine, const std::string& levelFileName) {
    writeFileRefusal(machine, levelFileName, "DOES NOT EXIST !  ");
    endRefusal(machine, kErrorFileNotFound);
}

// A folder, FIFO, socket, device or dangling link of the level's name: neither a level to
// go on with (refused as DOS refuses to open it, 5) nor a name free for a new one (taken,
// 80, as by a level).
[[noreturn]] void refuseNotAFile(Machine& machine, const std::string& levelFileName,
                                 const std::string& kind, bool continuing) {
    writeFileRefusal(machine, levelFileName, "IS NOT A FILE !  ");
    machine.host.userMessage(levelFileName + " is " + kind + ", not a level file",
                             /*isError=*/true);
    endRefusal(machine, continuing ? kErrorAccessDenied : kErrorFileExists);
}

// A folder that can be entered but not listed, and no level there under the names tried:
// the level may be there in another spelling, so it is neither missing nor readable (5).
[[noreturn]] void refuseUnreadableFolder(Machine& machine, const std::string& levelFileName,
                                         const std::string& reason) {
    writeFileRefusal(machine, levelFileName, "CANNOT BE READ !  ");
    machine.host.userMessage(levelFileName + ": " + reason, /*isError=*/true);
    endRefusal(machine, kErrorAccessDenied);
}

// The first problems are shown on the screen by their line numbers and given to the person
// as FILE:LINE: message, the form of qxlevel check and of compilers, with the command that
// lists them all.
[[noreturn]] void refuseLevelProblems(Machine& machine, const std::string& levelFileName,
                                      const std::vector<LevelProblem>& problems) {
    writeFileRefusal(machine, levelFileName, "CANNOT BE CONTINUED !  ");
    const size_t shown = std::min(problems.size(), kProblemsShownOnRefusal);
    for (size_t i = 0; i < shown; ++i) {
        const std::string line = std::to_string(problems[i].line);
        writeText(machine, " LINE " + line + ": " + problems[i].message);
        writeLineEnd(machine);
        machine.host.userMessage(levelFileName + ":" + line + ": " + problems[i].message,
                                 /*isError=*/true);
    }
    const std::string more =
        problems.size() > shown
            ? std::to_string(problems.size() - shown) + " more: qxlevel check " + levelFileName
            : "Every problem: qxlevel check " + levelFileName;
    writeText(machine, " " + more);
    writeLineEnd(machine);
    machine.host.userMessage(more, /*isError=*/true);
    writeLineEnd(machine);
    endRefusal(machine, kLevelFileProblemExitCode);
}

// A level that could not be written is refused before its help screen, not after it: a
// read-only level being continued, or a new level in a folder that takes no new file.
void refuseWhatCannotBeWritten(Machine& machine, const std::string& levelFileName,
                               bool continuing) {
    // Only a level being continued is looked for: a new one is a file the folder must take.
    const std::optional<std::filesystem::path> existing =
        continuing ? findEntry(machine, levelFileName) : std::nullopt;
    const os::FileFailure failure = existing ? os::refusalToRewrite(*existing)
                                             : os::refusalToAddFiles(machine.currentDirectory);
    if (!failure)
        return;
    writeFileRefusal(machine, levelFileName,
                     continuing ? "CANNOT BE WRITTEN !  " : "CANNOT BE MADE HERE !  ");
    machine.host.userMessage(continuing ? levelFileName + ": " + failure.reason
                                        : "this folder takes no new file: " + failure.reason,
                             /*isError=*/true);
    endRefusal(machine, failure.dosError);
}

// Reads the whole level file being continued; refuses it when the editor could not have
// written it. A brick kind chosen without its set is what a person changing a colour in a
// text editor leaves, and the game reads it: that level goes on as it is.
ContinuedLevel readContinuedLevel(Machine& machine, const std::string& levelFileName) {
    LevelReader reader;
    const LevelBytes read = readLevelFile(machine, levelFileName, reader);
    const std::vector<LevelProblem> stopping = problemsStoppingContinuing(reader.problems());
    if (!stopping.empty()) {
        refuseLevelProblems(machine, levelFileName, stopping);
    }
    return ContinuedLevel{read};
}

// The DOS file search gives upper-case names, so a level file of any spelling on disk
// counts as the upper-case name the editor would create. What the search passes over is
// looked up by name: something of that name that is no file, or a folder that cannot be
// listed, is told as what it is.
bool levelFileExists(Machine& machine, const std::string& levelFileName, bool continuing) {
    const std::vector<std::string> names = findFiles(machine, "*.qx");
    if (std::find(names.begin(), names.end(), levelFileName) != names.end())
        return true;
    const EntrySearch search = searchEntry(machine, levelFileName);
    if (search.entry) {
        const std::string kind = notAFileKind(*search.entry);
        if (kind.empty())
            return true;
        refuseNotAFile(machine, levelFileName, kind, continuing);
    }
    std::string reason;
    if (continuing && missingEntryError(search, reason) != kErrorFileNotFound)
        refuseUnreadableFolder(machine, levelFileName, reason);
    return false;
}

void showHelpScreen(Machine& machine, const std::string& levelFileName, bool continuing) {
    setTextColor(machine, kWhite);
    setTextBackground(machine, kBlack);
    writeLineEnd(machine);
    writeText(machine, " FILE: ");
    writeText(machine, upperCase(levelFileName));
    if (continuing) {
        writeText(machine, " (CONTINUED)");
    }
    writeLineEnd(machine);
    writeLineEnd(machine);
    uint8_t color = kWhite;
    for (const HelpLine& line : kHelpLines) {
        if (line.color != color) {
            color = line.color;
            setTextColor(machine, color);
        }
        writeText(machine, line.text);
        writeLineEnd(machine);
    }
}

}  // namespace

std::string namePart(std::string_view path) {
    size_t start = path.find_last_of("\\/:");
    std::string_view name = start == std::string_view::npos ? path : path.substr(start + 1);
    name = name.substr(0, name.find('.'));
    return std::string(name.substr(0, kMaxNameLength));
}

std::string upperCase(std::string_view text) {
    std::string result(text);
    for (char& character : result) {
        if (character >= 'a' && character <= 'z') {
            character = static_cast<char>(character - 'a' + 'A');
        }
    }
    return result;
}

std::string levelFileNameFor(std::string_view argument) {
    return upperCase(namePart(argument) + ".qx");
}

void claimLevelFile(Machine& machine, EditorState& state, Vga* graphics) {
    const std::optional<std::filesystem::path> entry = findEntry(machine, state.levelFileName);
    if (!entry)
        return;
    const os::EditLock::Outcome outcome = state.editLock.take(*entry);
    if (outcome == os::EditLock::Outcome::Taken) {
        if (graphics != nullptr) {
            graphics->enterTextMode();
        }
        refuseLevelInUse(machine, state.levelFileName);
    }
    if (outcome == os::EditLock::Outcome::Failed) {
        const os::FileFailure& failure = state.editLock.failure();
        runtimeError(machine, failure.dosError, state.levelFileName, failure.reason);
    }
}

void editorStartUp(Machine& machine, Vga& vga, EditorState& state, bool continuing) {
    hideTextCursor(machine);
    clearWindow(machine);
    delayMs(machine, kStartPauseMs);

    setTextColor(machine, kYellow);
    setTextBackground(machine, kRed);
    writeText(machine, kTitle);
    writeLineEnd(machine);

    if (machine.arguments.empty()) {
        refuseMissingName(machine);
    }
    state.levelFileName = levelFileNameFor(machine.arguments.front());
    reportLevelFile(machine, state);
    const bool exists = levelFileExists(machine, state.levelFileName, continuing);
    if (exists) {
        claimLevelFile(machine, state);
    }
    if (continuing) {
        if (!exists) {
            refuseMissingFile(machine, state.levelFileName);
        }
        state.continued = readContinuedLevel(machine, state.levelFileName);
    } else if (exists) {
        refuseExistingFile(machine, state.levelFileName);
    }

    refuseWhatCannotBeWritten(machine, state.levelFileName, continuing);
    showHelpScreen(machine, state.levelFileName, continuing);
    (void)readKey(machine);
    vga.fadeOut(0);
}

}  // namespace qx
