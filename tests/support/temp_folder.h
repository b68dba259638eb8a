#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace qx::test {

// A fresh folder under the system's temporary directory (or under parent), removed with its
// contents when the object goes, read-only files and folders included. The folder's name
// starts with prefix, so that a folder left behind tells which test made it.
class TempFolder {
  public:
    explicit TempFolder(
        std::string_view prefix = "qxtest-",
        const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
        std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder like " + pattern);
        }
        path_ = pattern;
    }
    ~TempFolder() {
        if (!kept_) {
            removeAll(path_);
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

    // Leaves the folder in place when the object goes, for a look after a failed test.
    void keep() { kept_ = true; }

    void write(std::string_view name, std::string_view bytes) const {
        std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string read(std::string_view name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    bool exists(std::string_view name) const { return std::filesystem::exists(path_ / name); }

    // The names of the folder's entries, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    // Gives the owner back every permission first: a test may have made a file or a
    // folder read-only, and a folder without write permission keeps its entries.
    static void removeAll(const std::filesystem::path& root) {
        namespace fs = std::filesystem;
        std::error_code ignored;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied,
                                            ignored);
        for (; !ignored && it != fs::recursive_directory_iterator(); it.increment(ignored)) {
            std::error_code skipped;
            // Before the iterator steps into a folder, so that it can be read; a link is
            // left alone, so that nothing outside the folder changes.
            if (!it->is_symlink(skipped)) {
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, skipped);
            }
        }
        fs::remove_all(root, ignored);
    }

    std::filesystem::path path_;
    bool kept_ = false;
};

}  // namespace qx::test
