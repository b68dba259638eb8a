#include "hosts/window/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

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
        int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            if (errno == EEXIST)
                continue;
            error = path.string() + ": " + std::strerror(errno);
            return std::nullopt;
        }
        close(descriptor);
        if (writePng(path, image, error))
            return path;
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return std::nullopt;
    }
    error = "no free screenshot number in " + folder.string();
    return std::nullopt;
}

}  // namespace qx
