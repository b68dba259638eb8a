// DOS file search over a folder of hostile names, on any bytes: the first line is the
// pattern, every further line the name of an entry to make (its first byte chooses a file,
// a folder, a link to a file, to a device or to nothing). Every name found is an upper-case
// valid DOS name of an ordinary file of the folder, and opens again by that name.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include "dos/dos_names.h"
#include "fuzz/fuzz_support.h"
#include "pc/cp437.h"

namespace {

std::string upperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const qx::fuzz::WorkFolder folder("fuzz-find-files");
    folder.clear();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t lineEnd = std::min(input.find('\n'), input.size());
    const std::string pattern(input.substr(0, lineEnd));

    // The upper-case DOS spelling of every ordinary file made.
    std::set<std::string> ordinary;
    std::ofstream(folder.path() / "target").put('x');
    for (size_t start = lineEnd + 1; start < input.size();) {
        size_t end = std::min(input.find('\n', start), input.size());
        std::string_view line = input.substr(start, end - start);
        start = end + 1;
        if (line.size() < 2 || line.size() > 200)
            continue;
        const uint8_t kind = static_cast<uint8_t>(line[0]) % 5;
        const std::string name(line.substr(1));
        if (name == "." || name == ".." || name == "target" ||
            name.find_first_of(std::string("/\0", 2)) != std::string::npos) {
            continue;
        }
        const std::filesystem::path path = folder.path() / name;
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(path, error)))
            continue;
        bool regular = false;
        switch (kind) {
            case 0:
                regular = static_cast<bool>(std::ofstream(path));
                break;
            case 1:
                std::filesystem::create_directory(path, error);
                break;
            case 2:
                regular = symlink("target", path.c_str()) == 0;
                break;
            case 3:
                (void)symlink("/dev/zero", path.c_str());
                break;
            default:
                (void)symlink("missing", path.c_str());
                break;
        }
        if (regular)
            ordinary.insert(upperAscii(qx::utf8ToCp437(name)));
    }
    ordinary.insert("TARGET");

    qx::fuzz::QuietHost host;
    qx::Machine machine(host, {}, folder.path());
    for (const std::string& found : qx::findFiles(machine, pattern)) {
        if (qx::checkDosName(found) != 0 || upperAscii(found) != found ||
            ordinary.count(found) == 0) {
            abort();
        }
        std::optional<std::filesystem::path> entry = qx::findEntry(machine, found);
        if (!entry || entry->parent_path() != folder.path())
            abort();
    }
    return 0;
}
