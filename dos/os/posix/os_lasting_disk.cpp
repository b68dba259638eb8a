// On a disk a finished change lasts by itself: nothing more to do.
#include <filesystem>

#include "dos/os/posix/os_lasting_posix.h"

namespace qx::os {

int keepRemoval(const std::filesystem::path&) {
    return 0;
}

}  // namespace qx::os
