#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/os/file_failure.h"
#include "dos/os/os_user_folders.h"

// Where a program keeps what it could not save where it belongs (a game folder that cannot
// take the setup files, a level whose disk cannot take a record), so that a person's work
// is never lost: the user's own data folder, never a game folder.
namespace qx::os {

// The folder of what could not be saved: qxtools/unsaved in the user's data folder
// (os_user_folders.h); nothing where the system keeps no such files.
std::optional<std::filesystem::path> unsavedFolder();

// A file to keep and all its bytes.
struct KeptFile {
    std::string name;
    std::string bytes;
};

// Keeps files in a new folder of unsavedFolder() named by the date, the time and what
// ("2027-01-03_11-22-33_setup"), readable by the user alone; kept is that folder.
FileFailure keepUnsaved(std::string_view what, const std::vector<KeptFile>& files,
                        std::filesystem::path& kept);

// Where the files kept in folder (unsavedFolder() or a folder of it) are, in words for the
// person: its path on a disk; in the browser, the browser's storage the page keeps them in.
std::string keptPlace(const std::filesystem::path& folder);

// The command line of this system that copies files into folder, replacing what is there
// ("cp -- 'a' 'b' '/game/'", "copy /Y "a" "C:\game\""), one command a line; empty where
// there is none (the browser), and putBackOffer tells the way instead.
std::string copyCommand(const std::vector<std::filesystem::path>& files,
                        const std::filesystem::path& folder);

// Where there is no copy command, a sentence that tells how the person gets kept files
// back; empty where copyCommand gives the command.
std::string putBackOffer();

}  // namespace qx::os
