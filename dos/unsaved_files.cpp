/*
 * Saves what could not be saved: hands the files' bytes to the os layer to be kept in a folder,
 * then tells the person where they are and how to get them back. Paths, file names and failure
 * reasons go through printablePath before they are shown, so a name with control bytes cannot
 * disturb a terminal.
 */
#include "dos/unsaved_files.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>

#include "dos/dos_names.h"
#include "dos/escaped_text.h"
#include "dos/os/os_save.h"
#include "dos/os/os_unsaved.h"
#include "pc/machine.h"

namespace qx {
namespace {

constexpr size_t kLongestPathShown = 4096;

std::string shownPath(const std::filesystem::path& path) {
    return printablePath(os::utf8FromPath(path));
}

std::string shownPlace(const std::filesystem::path& folder) {
    return printablePath(os::keptPlace(folder));
}

}  // namespace

std::string printablePath(std::string_view text) {
    // One byte outside 0x20 to 0x7E, such as a tab or any byte of an accented UTF-8 letter, sends
    // the whole text to the escaping. Empty text counts as plain and comes back empty.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7F;
    });
    return plain ? std::string(text) : escapedExcerpt(text, kLongestPathShown);
}

os::FileFailure checkSaveable(const Machine& machine, std::string_view name) {
    return os::checkSaveable(resolveForWriting(machine, name));
}

std::string unsavedFolderText() {
    const std::optional<std::filesystem::path> folder = os::unsavedFolder();
    return folder ? shownPlace(*folder) : std::string();
}

void keepUnsavedFiles(Machine& machine, std::string_view what, std::string_view label,
                      const std::vector<NamedBytes>& files) {
    std::vector<os::KeptFile> kept;
    std::string names;
    for (const NamedBytes& file : files) {
        kept.push_back({file.name, file.bytes});
        names += (names.empty() ? "" : ", ") + printablePath(file.name);
    }
    std::filesystem::path folder;
    // folder is filled by this call, so it is read only once the call has succeeded. After a
    // failure there is nothing to copy back, and one message ends the matter.
    if (os::FileFailure failure = os::keepUnsaved(label, kept, folder)) {
        machine.host.userMessage(
            std::string(what) + " could not be kept either: " + printablePath(failure.reason),
            true);
        return;
    }
    const std::string keptText =
        std::string(what) + " are kept in " + shownPlace(folder) + " (" + names + ").";
    // An offer takes the place of the copy commands; they are worked out only when it is empty.
    if (const std::string offer = os::putBackOffer(); !offer.empty()) {
        machine.host.userMessage(keptText + " " + offer, true);
        return;
    }
    std::vector<std::filesystem::path> keptPaths;
    for (const NamedBytes& file : files)
        keptPaths.push_back(folder / os::pathFromUtf8(file.name));
    // The error_code form reports a failure without throwing, so the message that says where the
    // files are still goes out.
    std::error_code error;
    const std::filesystem::path here = std::filesystem::absolute(machine.currentDirectory, error);
    machine.host.userMessage(
        keptText + " To put them in place once " + shownPath(here) + " can take them:", true);
    // Each line becomes a message of its own: printablePath would take a line end for an
    // unprintable byte and escape the whole text.
    std::istringstream commands(os::copyCommand(keptPaths, here));
    for (std::string command; std::getline(commands, command);)
        machine.host.userMessage("  " + printablePath(command), true);
}

}  // namespace qx
