/*
 * Tells on the question panel why the settings cannot be saved in the folder, and waits for ENTER,
 * which gives true, or ESC, which gives false. With no problems it gives true at once and draws
 * nothing. The question is still on the screen afterwards, so a caller that goes back to the
 * chooser has to draw that again.
 */
#include "chooser/save_warning.h"

#include <cstdint>
#include <string>
#include <vector>

#include "chooser/chooser_screen.h"
#include "dos/dos_names.h"
#include "dos/keyboard.h"
#include "pc/key_queue.h"
#include "setup/unsaved_settings.h"

namespace qx {
namespace {

// The question panel's width, and the most lines a problem may take of it.
constexpr size_t kLineWidth = 34;
constexpr size_t kLinesForAProblem = 2;

// text in lines of the panel's width, broken at blanks; "..." ends a text cut short.
std::vector<std::string> wrapped(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size() && lines.size() < kLinesForAProblem) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(at, end - at);
        // The 1 is the blank between them: a line of 29 still takes a word of 4, which makes 34,
        // but a line of 30 does not.
        if (!line.empty() && line.size() + 1 + word.size() > kLineWidth) {
            lines.push_back(line);
            line.clear();
        }
        if (lines.size() < kLinesForAProblem)
            line += (line.empty() ? "" : " ") + word.substr(0, kLineWidth);
        at = end + 1;
    }
    if (!line.empty() && lines.size() < kLinesForAProblem)
        lines.push_back(line);
    // Up to three characters give way to the dots, so that a full line of 34 stays at 34.
    if (at < text.size() && !lines.empty())
        lines.back() = lines.back().substr(0, kLineWidth - 3) + "...";
    return lines;
}

}  // namespace

bool warnOfUnsaveableSetupFolder(Machine& machine) {
    const std::vector<std::string> problems = settingsSaveProblems(machine);
    if (problems.empty())
        return true;
    std::vector<std::string> lines = {"EXIT AND SAVE CANNOT WRITE HERE:"};
    for (const std::string& problem : problems) {
        for (const std::string& line : wrapped(upperAsciiText(problem)))
            lines.push_back(line);
    }
    lines.insert(lines.end(),
                 {"", "IF IT STILL CANNOT, THE SETTINGS", "ARE KEPT IN YOUR DATA FOLDER."});
    drawChooserQuestion(machine, lines, "ENTER: GO ON     ESC: LEAVE");
    for (;;) {
        const uint8_t key = readKey(machine);
        // An extended key comes as 0 and then a second byte, which has to be taken as well, or the
        // next turn would read it as a key of its own.
        if (key == 0)
            (void)readKey(machine);  // an extended key answers nothing
        else if (key == kKeyEnter)
            return true;
        else if (key == kKeyEscape)
            return false;
    }
}

}  // namespace qx
