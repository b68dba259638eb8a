// The local time on a POSIX system and in the browser (os_user_folders.h).
#include <ctime>

#include "dos/os/os_user_folders.h"

namespace qx::os {

std::tm localTime(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    return local;
}

}  // namespace qx::os
