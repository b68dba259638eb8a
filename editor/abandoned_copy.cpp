/*
 * Decides from the bytes on the disk whether the level given up holds work of this run, and if so
 * hands them on to be kept with the current time. A failure to read or to keep is told through one
 * message and the function returns normally, so the caller goes on with ESC either way.
 */
#include "editor/abandoned_copy.h"

#include <ctime>
#include <span>
#include <string>

#include "dos/abandoned_levels.h"
#include "dos/dos_names.h"
#include "dos/os/os_read.h"
#include "editor/editor_session.h"
#include "pc/machine.h"

namespace qx {
namespace {

// The first line the editing screen writes for every new level: a new level holding only
// it has nothing to keep.
constexpr std::string_view kFirstLine = "#1\r\n";

}  // namespace

void keepWhatEscThrowsAway(EditorSession& session) {
    Machine& machine = session.machine;
    const EditorState& state = session.state;
    const auto tell = [&](const std::string& why) {
        machine.host.userMessage(
            "qxeditor: " + state.levelFileName + " was not kept among the abandoned levels: " + why,
            /*isError=*/true);
    };
    // With no entry of that name there is nothing to keep, and nothing is told.
    const std::optional<std::filesystem::path> path = findEntry(machine, state.levelFileName);
    if (!path)
        return;
    std::string bytes;
    if (os::FileFailure failure = os::readWholeFile(*path, kLargestAbandonedLevel, bytes)) {
        tell(failure.reason);
        return;
    }
    if (state.continued) {
        // The file's bytes are gathered into a LevelBytes because that is the form in which the
        // continued level's first reading was stored. Equal values mean the run added nothing.
        LevelBytes now;
        now.add(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        if (now == state.continued->read)
            return;
    } else if (bytes == kFirstLine) {
        return;
    }
    if (os::FileFailure failure =
            keepAbandonedLevel(state.levelFileName, bytes, std::time(nullptr))) {
        tell(failure.reason);
    }
}

}  // namespace qx
