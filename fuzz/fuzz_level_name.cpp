// The way from a command line to a level file, on any bytes: the words (split at NUL bytes,
// as argv holds them) in UTF-8, to code page 437, the DOS command line, the name part, the
// DOS name check, and the file made in a folder. A name either fails the check, or is a DOS
// device (refused with error 5), or becomes exactly one new file inside the folder, never
// anywhere else; deleting it leaves the folder empty again.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_errors.h"
#include "dos/dos_names.h"
#include "dos/program_end.h"
#include "dos/text_file.h"
#include "editor/start_up.h"
#include "fuzz/fuzz_support.h"
#include "pc/cp437.h"

namespace {

// The exit code of the run-time error operation ends with, or 0.
template <typename Operation>
int errorOf(Operation operation) {
    try {
        operation();
    } catch (const qx::ProgramHalt& halt) {
        return halt.exitCode;
    }
    return 0;
}

size_t entryCount(const std::filesystem::path& folder) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++count;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const qx::fuzz::WorkFolder folder("fuzz-level-name");
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string commandLine;
    for (size_t start = 0; start <= input.size();) {
        size_t end = std::min(input.find('\0', start), input.size());
        if (start > 0)
            commandLine.push_back(' ');
        commandLine += qx::utf8ToCp437(input.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> words = qx::splitCommandLine(commandLine);
    if (words.empty())
        return 0;

    const std::string name = qx::levelFileNameFor(words.front());
    for (char c : name) {
        if (c >= 'a' && c <= 'z')
            abort();  // level file names are upper case
    }
    qx::fuzz::QuietHost host;
    qx::Machine machine(host, words, folder.path());
    const int invalid = qx::checkDosName(name);
    if (invalid == 0 && qx::resolveForWriting(machine, name).parent_path() != folder.path())
        abort();

    qx::TextFile file(machine);
    file.assign(name);
    const int error = errorOf([&] {
        file.rewrite(qx::CreateMode::Exclusive);
        file.writeText("#1");
        file.writeLineEnd();
        file.close();
    });
    if (invalid != 0) {
        if (error != invalid || entryCount(folder.path()) != 0)
            abort();
        return 0;
    }
    if (qx::isDosDeviceName(name)) {
        if (error != qx::kErrorAccessDenied || entryCount(folder.path()) != 0)
            abort();
        return 0;
    }
    if (error != 0 || entryCount(folder.path()) != 1 || !qx::findEntry(machine, name))
        abort();
    if (qx::deleteFile(machine, name) != 0 || entryCount(folder.path()) != 0)
        abort();
    return 0;
}
