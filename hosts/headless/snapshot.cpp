/*
 * Writes the adapter's screen to disk as a set of files sharing one base name, and checks
 * beforehand that the folder can take them. A snapshot is a picture and the palette, then the raw
 * frame in graphics mode or characters and attributes in text mode. Files that only the other mode
 * writes are removed, so one name does not mix two screens. The picture with guides is a separate
 * step with its own file. Writing stops at the first failure, which is described in the caller's
 * error string, and files already written stay.
 */
#include "hosts/headless/snapshot.h"

#include <string>
#include <string_view>
#include <system_error>

#include "dos/dos_errors.h"
#include "dos/escaped_text.h"
#include "dos/os/os_files.h"
#include "dos/os/os_save.h"
#include "hosts/common/png_writer.h"
#include "hosts/common/screen_render.h"
#include "pc/cp437.h"

namespace qx {
namespace {

// Saves a snapshot file through the one save path: an older snapshot is replaced, and a
// link, folder or special file of that name is refused, never written through.
bool writeFile(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
    // A FileFailure tests true when the save failed, so this branch is the error path.
    if (os::FileFailure failure = os::saveFile(path, bytes)) {
        error = "cannot write " + escapedPath(path) + ": " + failure.reason;
        return false;
    }
    return true;
}

// A file of the other mode's kind left by an earlier snapshot of that name goes.
bool removeIfPresent(const std::filesystem::path& path, std::string& error) {
    std::error_code code;
    // exists follows links and would report a link with a missing target as absent, so the link
    // itself is looked for first. With the error code passed in, a failed query does not throw and
    // counts as absent.
    if (!std::filesystem::is_symlink(path, code) && !std::filesystem::exists(path, code))
        return true;
    if (int failed = os::removeFile(path)) {
        error = "cannot remove " + escapedPath(path) + ": DOS error " + std::to_string(failed);
        return false;
    }
    return true;
}

// The contents of NAME.txt and NAME.attr. Character 0 is shown as a blank.
std::string snapshotText(const Adapter& adapter) {
    std::string out;
    for (int row = 0; row < kTextRows; ++row) {
        std::string line;
        for (int column = 0; column < kTextColumns; ++column) {
            // Rows are gathered as code page 437 bytes and converted whole, so a line of the file
            // can hold more bytes than the screen has columns.
            line.push_back(static_cast<char>(adapter.text[row * kTextColumns + column].character));
        }
        out += cp437ToUtf8(line);
        out.push_back('\n');
    }
    return out;
}

// Each cell becomes two hex digits, high half first, so attribute 0x1F is written as "1F". The
// rows match those of the text file, with column N at character 2 * N.
std::string snapshotAttributes(const Adapter& adapter) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(kTextRows * (kTextColumns * 2 + 1));
    for (int row = 0; row < kTextRows; ++row) {
        for (int column = 0; column < kTextColumns; ++column) {
            uint8_t attribute = adapter.text[row * kTextColumns + column].attribute;
            out.push_back(kHex[attribute >> 4]);
            out.push_back(kHex[attribute & 0x0F]);
        }
        out.push_back('\n');
    }
    return out;
}

}  // namespace

// Returns nothing when the folder is ready and a message when it is not. A folder that already
// exists is accepted.
std::optional<std::string> prepareShotsDirectory(const std::filesystem::path& directory) {
    std::error_code code;
    std::filesystem::create_directories(directory, code);
    if (code)
        return "cannot create the snapshot folder " + escapedPath(directory) + ": " +
               code.message();
    if (!std::filesystem::is_directory(directory, code)) {
        return "the snapshot folder " + escapedPath(directory) + " is not a folder";
    }
    // A file of a name nobody else uses, saved and removed again.
    for (int number = 1; number <= 1000; ++number) {
        // The leading dot keeps these names apart from shots in a key script, whose names may not
        // start with one.
        const std::filesystem::path probe =
            directory / (".qx-write-test-" + std::to_string(number));
        // newOnly keeps an existing file from being replaced. Such a file leads to the next
        // number, while any other error ends the search at once, since another name would not
        // help.
        const os::FileFailure failure = os::saveFile(probe, {}, os::SaveRules{.newOnly = true});
        if (!failure) {
            (void)os::removeFile(probe);
            return std::nullopt;
        }
        if (failure.dosError != kErrorFileExists) {
            return "cannot write into the snapshot folder " + escapedPath(directory) + ": " +
                   failure.reason;
        }
    }
    return "cannot write into the snapshot folder " + escapedPath(directory) +
           ": no free name for a test file";
}

bool writeSnapshot(const Adapter& adapter, const std::filesystem::path& directory,
                   const std::string& name, std::string& error) {
    const std::filesystem::path base = directory / name;
    // Appends to the whole name, where replace_extension would cut at the last dot: a shot named
    // "a.b" becomes "a.b.png", not "a.png".
    auto withExtension = [&](const char* extension) {
        std::filesystem::path path = base;
        path += extension;
        return path;
    };

    RgbImage image;
    // The blink phase is fixed, so the same screen gives the same picture whenever the snapshot is
    // taken.
    renderScreen(adapter, BlinkPhase{true, true}, image);
    std::string png;
    std::string pngError;
    if (!encodePng(image, png, pngError)) {
        error = "cannot write " + escapedPath(withExtension(".png")) + ": " + pngError;
        return false;
    }
    if (!writeFile(withExtension(".png"), png, error))
        return false;

    // Three bytes per palette entry in index order, red, green, blue, with the adapter's values
    // unscaled.
    std::string dac;
    for (const DacColor& color : adapter.dac) {
        dac.push_back(static_cast<char>(color.red));
        dac.push_back(static_cast<char>(color.green));
        dac.push_back(static_cast<char>(color.blue));
    }
    if (!writeFile(withExtension(".dac"), dac, error))
        return false;

    if (adapter.mode == kGraphicsMode) {
        // A view of the frame buffer without a copy; it is used only within this call, while the
        // adapter stays unchanged.
        const std::string_view frame(reinterpret_cast<const char*>(adapter.frameBuffer.data()),
                                     adapter.frameBuffer.size());
        // The order matters: the other mode's files are removed only after the new one has been
        // written, because && stops at the first failure.
        return writeFile(withExtension(".vga"), frame, error) &&
               removeIfPresent(withExtension(".txt"), error) &&
               removeIfPresent(withExtension(".attr"), error);
    }
    return writeFile(withExtension(".txt"), snapshotText(adapter), error) &&
           writeFile(withExtension(".attr"), snapshotAttributes(adapter), error) &&
           removeIfPresent(withExtension(".vga"), error);
}

bool writeGuidesSnapshot(const Adapter& adapter, const ProgramStatus& status, GuideMode mode,
                         const std::filesystem::path& directory, const std::string& name,
                         std::string& error) {
    std::filesystem::path path = directory / name;
    path += ".guides.png";
    // Guides are drawn over graphics only. In text mode an older guides picture of this name is
    // removed, so it cannot pass for part of the new snapshot.
    if (adapter.mode != kGraphicsMode)
        return removeIfPresent(path, error);
    RgbImage screen;
    renderScreen(adapter, BlinkPhase{true, true}, screen);
    RgbImage image;
    // The screen is enlarged before the guides are painted, so they can be finer than one PC
    // pixel.
    image.width = screen.width * kGuidesSnapshotScale;
    image.height = screen.height * kGuidesSnapshotScale;
    image.pixels.resize(static_cast<size_t>(image.width) * image.height * 3);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Integer division repeats each source pixel as a square block without blending. With
            // a scale of 3, x from 0 to 2 would read source column 0 and x from 3 to 5 column 1.
            // The factor 3 at the end is the bytes per pixel.
            const size_t from = (static_cast<size_t>(y / kGuidesSnapshotScale) * screen.width +
                                 x / kGuidesSnapshotScale) *
                                3;
            const size_t to = (static_cast<size_t>(y) * image.width + x) * 3;
            for (int c = 0; c < 3; ++c)
                image.pixels[to + c] = screen.pixels[from + c];
        }
    }
    // The rectangles are computed for the enlarged size and painted last, so they lie over the
    // copied pixels.
    paintGuides(image, guideRects(status, image.width, image.height, mode));
    std::string png;
    std::string pngError;
    if (!encodePng(image, png, pngError)) {
        error = "cannot write " + escapedPath(path) + ": " + pngError;
        return false;
    }
    return writeFile(path, png, error);
}

}  // namespace qx
