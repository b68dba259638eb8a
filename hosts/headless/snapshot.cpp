#include "hosts/headless/snapshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <system_error>

#include "hosts/common/png_writer.h"
#include "hosts/common/screen_render.h"
#include "pc/cp437.h"

namespace qx {
namespace {

// Writes a snapshot file as a new file beside it that then takes its name, so that whatever
// stood under that name (an older snapshot, a link) is replaced, and nothing a link points
// to is ever written. The new file's name starts with a dot, which no snapshot name does.
bool replaceFile(const std::filesystem::path& path,
                 const std::function<bool(std::FILE*, std::string&)>& write, std::string& error) {
    static unsigned serial = 0;
    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary =
            path.parent_path() / ("." + path.filename().string() + ".new-" +
                                  std::to_string(getpid()) + "-" + std::to_string(serial++));
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    std::string writeError;
    bool written = write(file, writeError);
    if (std::fclose(file) != 0 && written) {
        written = false;
        writeError = std::strerror(errno);
    }
    if (written && rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        writeError = std::strerror(errno);
    }
    if (!written) {
        unlink(temporary.c_str());
        error = "cannot write " + path.string() + ": " + writeError;
    }
    return written;
}

bool writeFile(const std::filesystem::path& path, const void* data, size_t size,
               std::string& error) {
    return replaceFile(
        path,
        [&](std::FILE* file, std::string& writeError) {
            if (std::fwrite(data, 1, size, file) != size || std::fflush(file) != 0) {
                writeError = std::strerror(errno);
                return false;
            }
            return true;
        },
        error);
}

bool writeFile(const std::filesystem::path& path, const std::string& text, std::string& error) {
    return writeFile(path, text.data(), text.size(), error);
}

bool removeIfPresent(const std::filesystem::path& path, std::string& error) {
    std::error_code code;
    std::filesystem::remove(path, code);
    if (code) {
        error = "cannot remove " + path.string() + ": " + code.message();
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
            line.push_back(static_cast<char>(adapter.text[row * kTextColumns + column].character));
        }
        out += cp437ToUtf8(line);
        out.push_back('\n');
    }
    return out;
}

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

std::optional<std::string> prepareShotsDirectory(const std::filesystem::path& directory) {
    std::error_code code;
    std::filesystem::create_directories(directory, code);
    if (code)
        return "cannot create the snapshot folder " + directory.string() + ": " + code.message();
    if (!std::filesystem::is_directory(directory, code)) {
        return "the snapshot folder " + directory.string() + " is not a folder";
    }
    std::string probe = (directory / ".qx-write-test-XXXXXX").string();
    int fd = mkstemp(probe.data());
    if (fd < 0) {
        return "cannot write into the snapshot folder " + directory.string() + ": " +
               std::strerror(errno);
    }
    close(fd);
    unlink(probe.c_str());
    return std::nullopt;
}

bool writeSnapshot(const Adapter& adapter, const std::filesystem::path& directory,
                   const std::string& name, std::string& error) {
    const std::filesystem::path base = directory / name;
    auto withExtension = [&](const char* extension) {
        std::filesystem::path path = base;
        path += extension;
        return path;
    };

    RgbImage image;
    renderScreen(adapter, BlinkPhase{true, true}, image);
    bool pictureWritten = replaceFile(
        withExtension(".png"),
        [&](std::FILE* file, std::string& writeError) { return writePng(file, image, writeError); },
        error);
    if (!pictureWritten)
        return false;

    std::string dac;
    for (const DacColor& color : adapter.dac) {
        dac.push_back(static_cast<char>(color.red));
        dac.push_back(static_cast<char>(color.green));
        dac.push_back(static_cast<char>(color.blue));
    }
    if (!writeFile(withExtension(".dac"), dac, error))
        return false;

    if (adapter.mode == kGraphicsMode) {
        return writeFile(withExtension(".vga"), adapter.frameBuffer.data(),
                         adapter.frameBuffer.size(), error) &&
               removeIfPresent(withExtension(".txt"), error) &&
               removeIfPresent(withExtension(".attr"), error);
    }
    return writeFile(withExtension(".txt"), snapshotText(adapter), error) &&
           writeFile(withExtension(".attr"), snapshotAttributes(adapter), error) &&
           removeIfPresent(withExtension(".vga"), error);
}

}  // namespace qx
