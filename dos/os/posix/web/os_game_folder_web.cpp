// The game folder's lasting storage in a browser: the programs work on the page's memory
// file system, and these calls hand each finished change to the storage the page keeps.
#include "dos/os/posix/web/os_game_folder_web.h"

#include <emscripten.h>

#include <filesystem>

#include "dos/dos_errors.h"
#include "dos/os/posix/os_lasting_posix.h"

// The page's game folder (hosts/web/page/qxtools.js): each gives 0 or a DOS error code
// once the storage has taken the change.
// clang-format off
EM_ASYNC_JS(int, qxStoreFile, (const char* path), {
    return await Module.qxFolder.store(UTF8ToString(path));
});
EM_ASYNC_JS(int, qxForgetFile, (const char* path), {
    return await Module.qxFolder.forget(UTF8ToString(path));
});
// clang-format on

namespace qx::os {
namespace {

FileFailure storageFailure(int dosError) {
    if (dosError == 0)
        return {};
    return {dosError, dosError == kErrorDiskWrite ? "the browser's storage is full"
                                                  : "the game folder refused the change"};
}

}  // namespace

FileFailure storeInGameFolder(const std::filesystem::path& path) {
    return storageFailure(qxStoreFile(path.c_str()));
}

FileFailure forgetInGameFolder(const std::filesystem::path& path) {
    return storageFailure(qxForgetFile(path.c_str()));
}

int keepRemoval(const std::filesystem::path& path) {
    return forgetInGameFolder(path).dosError;
}

}  // namespace qx::os
