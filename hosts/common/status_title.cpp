/*
 * Builds a title as one string of parts joined by " - ", from the program's name to what it is
 * doing now. statusTitle takes its parts from the ProgramStatus alone and strips control
 * characters on each way out. hostTitle starts from that result and appends what the host knows:
 * CAPS LOCK, the pointer and the help key.
 */
#include "hosts/common/status_title.h"

#include "hosts/common/help_text.h"
#include "pc/cp437.h"

namespace qx {
namespace {

constexpr std::string_view kSeparator = " - ";

// Above 0 the tens pick the letter and the units the digit: code 13 gives 'A' + 1 and 3, "brick
// B3". Code 0 has a name of its own, and a negative code means no brick kind is current.
std::string brickName(int code) {
    if (code < 0)
        return "no brick";
    if (code == 0)
        return "brick black";
    const char set = static_cast<char>('A' + code / 10);
    return std::string("brick ") + set + std::to_string(code % 10);
}

std::string startPositionsSet(const ProgramStatus& status) {
    const bool first = status.startPositions[0].isSet;
    const bool second = status.startPositions[1].isSet;
    if (first && second)
        return "start positions: 1, 2";
    if (first || second)
        return std::string("start position: ") + (first ? "1" : "2");
    return "no start position";
}

// Control characters could end a terminal's title sequence early; none reaches a title.
std::string withoutControls(std::string text) {
    std::string out;
    for (char c : text) {
        // Where char is signed, the bytes of a UTF-8 sequence are negative and would fail the test
        // against 0x20; as unsigned they are kept.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F)
            out += c;
    }
    return out;
}

}  // namespace

std::string statusTitle(const ProgramStatus& status, std::string_view programName) {
    std::string title(status.programName.empty() ? programName : status.programName);
    // While something is being chosen, the title ends here, without the file or the editing parts.
    if (!status.choosing.empty()) {
        title += kSeparator;
        title += status.choosing;
        if (!status.chooserFolder.empty())
            title += std::string(kSeparator) + status.chooserFolder;
        return withoutControls(title);
    }
    // Without a file name the warning and the editing parts are left out too.
    if (status.fileName.empty())
        return withoutControls(title);
    title += kSeparator;
    title += cp437ToUtf8(status.fileName);
    if (!status.warning.empty()) {
        title += kSeparator;
        title += cp437ToUtf8(status.warning);
    }
    if (status.isEditing) {
        title += kSeparator;
        title += std::to_string(status.cursorX) + "," + std::to_string(status.cursorY);
        title += kSeparator;
        title += status.inStartPositionMode
                     ? "placing player " + std::to_string(status.placingPlayer)
                     : brickName(status.brickKindCode);
        if (status.awaitingDirection) {
            title += kSeparator;
            title += "type n, s, e or w";
        }
        title += kSeparator;
        title += startPositionsSet(status);
        if (!status.undone.empty()) {
            title += kSeparator;
            title += "undid: " + status.undone;
        }
    }
    return withoutControls(title);
}

std::string hostTitle(const ProgramStatus& status, std::string_view programName,
                      std::optional<PcPixel> pointer, bool capsLock, bool helpHinted) {
    std::string title = statusTitle(status, programName);
    if (status.awaitingDirection && capsLock)
        title += " - CAPS LOCK is on";
    // pointerTitle gives empty text off the play field or outside editing, and then no separator
    // is added either.
    if (const std::string shown = pointerTitle(status, pointer); !shown.empty())
        title += " - " + shown;
    if (helpHinted)
        title += " - " + helpHint(kHelpKey);
    return title;
}

}  // namespace qx
