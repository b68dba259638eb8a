// What every system shares of the user's own folders and the local time
// (os_user_folders.h); each system gives its folders and its time zone.
#include "dos/os/os_user_folders.h"

namespace qx::os {

std::string localTimeForName(std::time_t moment) {
    const std::tm local = localTime(moment);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
    return text;
}

}  // namespace qx::os
