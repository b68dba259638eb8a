#include <ctime>

#include "dos/os/os_user_folders.h"

namespace qx::os {

// The page keeps the game folder only: nothing else of the memory file system lasts.
std::optional<std::filesystem::path> userDataFolder() {
    return std::nullopt;
}

std::string localTimeForName(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
    return text;
}

}  // namespace qx::os
