#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dos/file_set.h"
#include "dos/os/file_failure.h"

namespace qx {

class Machine;

// Whether the file of the current directory named name could be saved now, found without
// writing anything (os::checkSaveable): nothing, or what would refuse it.
os::FileFailure checkSaveable(const Machine& machine, std::string_view name);

// Keeps files, which could not be saved in the current directory, in the user's data
// folder (os::keepUnsaved, a new folder named by the time and label), and tells the person
// on stderr, and in the message a desktop start shows: what was kept (what: "The
// settings"), where, and the command that copies them into the current directory (in the
// browser, what the page offers instead).
void keepUnsavedFiles(Machine& machine, std::string_view what, std::string_view label,
                      const std::vector<NamedBytes>& files);

// Where files that cannot be saved would be kept, for a warning given before: the folder
// of os::unsavedFolder in words (os::keptPlace); nothing where there is none.
std::string unsavedFolderText();

// Text of a path or name that may be shown on a terminal: as it is when it is printable
// ASCII, else escaped as level contents are.
std::string printablePath(std::string_view text);

}  // namespace qx
