/*
 * Checks and resolves all the names before handing the whole set to os::saveFileSet, so a refused
 * name ends the program before any file is written.
 */
#include "dos/file_set.h"

#include <filesystem>

#include "dos/dos_errors.h"
#include "dos/dos_names.h"
#include "dos/os/os_save.h"
#include "dos/program_end.h"

namespace qx {

void saveFileSet(Machine& machine, const std::vector<NamedBytes>& files) {
    std::vector<os::SetFile> set;
    for (const NamedBytes& file : files) {
        if (int invalid = checkDosName(file.name))
            runtimeError(machine, invalid, file.name);
        if (isDosDeviceName(file.name))
            runtimeError(machine, kErrorAccessDenied, file.name);
        set.push_back({resolveForWriting(machine, file.name), file.bytes});
    }
    const os::SetFailure failed = os::saveFileSet(set);
    if (!failed)
        return;
    // The set was built in the order of files, so the index of the failed entry also finds its
    // name here.
    runtimeError(machine, failed.failure.dosError, files[failed.index].name, failed.failure.reason);
}

}  // namespace qx
