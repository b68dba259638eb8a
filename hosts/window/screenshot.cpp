#include "hosts/window/screenshot.h"

#include <cstdio>
#include <system_error>

#include "dos/os_files.h"
#include "hosts/common/host_os.h"
#include "hosts/common/png_writer.h"

namespace qx {
namespace {

constexpr int kMaxShotNumber = 99999;

}  // namespace

std::optional<std::filesystem::path> saveScreenshot(const std::filesystem::path& folder,
                                                    const RgbImage& image, std::string& error) {
    for (int number = 1; number <= kMaxShotNumber; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "qxshot-%03d.png", number);
        std::filesystem::path path = folder / name;
        bool exists = false;
        std::string reason;
        if (!createNewFile(path, exists, reason)) {
            if (exists)
                continue;
            error = os::utf8FromPath(path) + ": " + reason;
            return std::nullopt;
        }
        if (writePng(path, image, error))
            return path;
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return std::nullopt;
    }
    error = "no free screenshot number in " + os::utf8FromPath(folder);
    return std::nullopt;
}

}  // namespace qx
