/*
 * Builds the text a host shows about its own keys: the lines of the help picture and the short
 * hint for the title. Both take the help key's name from the caller, so a host can name another
 * key without a change here. The lines come out in display order, with the editor's block between
 * the heading and the keys common to all programs.
 */
#include "hosts/common/help_text.h"

namespace qx {

std::vector<std::string> helpLines(std::string_view programName, std::string_view helpKey) {
    std::string key(helpKey);
    // Pads the key's name with spaces to the 12 columns the fixed lines give theirs, so "Ctrl+/"
    // gets six spaces; a name longer than 12 would be cut.
    key.resize(12, ' ');
    std::vector<std::string> lines = {"KEYS ADDED BESIDE THE DOS KEYS", ""};
    if (programName == "qxeditor") {
        lines.insert(lines.end(), {
                                      "BACKSPACE   take back the last record (undo)",
                                      "Ctrl+Y      write it again (redo)",
                                      "Mouse       click a cell: a brick there, as the",
                                      "            arrows and SPACE would place it;",
                                      "            drag: a brick in each cell entered;",
                                      "            placing a start: click its pixel,",
                                      "            then SPACE and n, s, e or w",
                                      "Ctrl+F7     the guides on and off",
                                  });
    }
    lines.insert(lines.end(), {
                                  "Ctrl+F5     a screenshot in the current folder",
                                  "Alt+Enter   full screen on and off",
                                  key + "this help on and off",
                              });
    return lines;
}

std::string helpHint(std::string_view helpKey) {
    return std::string(helpKey) + ": help";
}

}  // namespace qx
