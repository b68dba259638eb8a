/*
 * Encodes the picture as PNG in memory, then tries numbered names in the folder until one can be
 * created. Encoding comes first, so a picture that fails to encode creates no file.
 */
#include "hosts/window/screenshot.h"

#include <cstdio>

#include "dos/dos_errors.h"
#include "dos/escaped_text.h"
#include "dos/os/os_files.h"
#include "dos/os/os_save.h"
#include "hosts/common/png_writer.h"

namespace qx {
namespace {

constexpr int kMaxShotNumber = 99999;

}  // namespace

std::optional<std::filesystem::path> saveScreenshot(const std::filesystem::path& folder,
                                                    const RgbImage& image, std::string& error) {
    std::string png;
    if (!encodePng(image, png, error))
        return std::nullopt;
    // The first free number: a screenshot never replaces anything, not even a link.
    for (int number = 1; number <= kMaxShotNumber; ++number) {
        char name[32];
        // At least three digits: 7 gives qxshot-007.png and 1000 gives qxshot-1000.png. The
        // longest name, with 99999, has 16 characters and fits the buffer.
        std::snprintf(name, sizeof name, "qxshot-%03d.png", number);
        const std::filesystem::path path = folder / name;
        const os::FileFailure failure = os::saveFile(path, png, os::SaveRules{.newOnly = true});
        if (!failure)
            return path;
        // Only a taken name leads on to the next number; another failure ends the search.
        if (failure.dosError != kErrorFileExists) {
            error = escapedPath(path) + ": " + failure.reason;
            return std::nullopt;
        }
    }
    error = "no free screenshot number in " + escapedPath(folder);
    return std::nullopt;
}

}  // namespace qx
