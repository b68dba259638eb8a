// What every system shares of the folder of what could not be saved (os_unsaved.h); each
// system gives its data folder and its copy command.
#include "dos/os/os_unsaved.h"

#include <ctime>
#include <system_error>

#include "dos/dos_errors.h"
#include "dos/os/os_save.h"

namespace qx::os {
namespace {

std::string whenAndWhat(std::string_view what) {
    return localTimeForName(std::time(nullptr)) + "_" + std::string(what);
}

}  // namespace

std::optional<std::filesystem::path> unsavedFolder() {
    std::optional<std::filesystem::path> data = userDataFolder();
    if (!data)
        return std::nullopt;
    return *data / "qxtools" / "unsaved";
}

FileFailure keepUnsaved(std::string_view what, const std::vector<KeptFile>& files,
                        std::filesystem::path& kept) {
    const std::optional<std::filesystem::path> top = unsavedFolder();
    if (!top)
        return {kErrorPathNotFound, "there is no user data folder (no HOME)"};
    std::error_code error;
    std::filesystem::create_directories(*top, error);
    if (error)
        return {kErrorPathNotFound, utf8FromPath(*top) + ": " + error.message()};
    // A folder of its own for each save that failed, made new: two in one second get a
    // number after the time.
    const std::string name = whenAndWhat(what);
    std::filesystem::path folder;
    for (int number = 1; number < 100; ++number) {
        folder = *top / pathFromUtf8(number == 1 ? name : name + "-" + std::to_string(number));
        if (std::filesystem::create_directory(folder, error))
            break;
        if (error)
            return {kErrorPathNotFound, utf8FromPath(folder) + ": " + error.message()};
        folder.clear();
    }
    if (folder.empty())
        return {kErrorFileExists, "no free name for the copy"};
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    for (const KeptFile& file : files) {
        if (FileFailure failure =
                saveFile(folder / pathFromUtf8(file.name), file.bytes, SaveRules{.newOnly = true}))
            return {failure.dosError, file.name + ": " + failure.reason};
    }
    kept = folder;
    return {};
}

}  // namespace qx::os
