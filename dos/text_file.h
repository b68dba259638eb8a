#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dos/os_files.h"

namespace qx {

class Machine;

// How rewrite creates a text file.
enum class CreateMode {
    // Written to a temporary file in the same folder and moved over the old file only
    // when complete and flushed, at close: a failure leaves the old file as it was.
    Replace,
    // Created new; a file of that name that already exists is refused with error 80, so
    // nothing that appeared meanwhile is ever truncated.
    Exclusive,
};

// A DOS text file of the current directory. Every operation checks its result; a failure
// ends the program with the run-time error of its DOS or run-time error number.
class TextFile {
  public:
    explicit TextFile(Machine& machine);
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    void assign(std::string_view name);

    // Opens the assigned file for reading (error 2 when it does not exist).
    void reset();

    // Creates the assigned file for writing. With writeThrough every line end hands the
    // line to the operating system at once, so nothing written is lost when the program
    // ends in any other way.
    void rewrite(CreateMode mode, bool writeThrough = false);

    // Opens the assigned existing file for writing after its last byte (DOS Append): error
    // 2 when it does not exist, 5 when it may not be written. Gives the file's length at
    // that moment. writeThrough as for rewrite.
    int64_t append(bool writeThrough = false);

    // Hands what was written to the operating system, then cuts the file being written back
    // to its first `length` bytes, on the disk before it returns.
    void truncate(int64_t length);

    void close();

    void writeText(std::string_view text);
    void writeChar(uint8_t character);
    void writeInt(int32_t value);
    void writeLineEnd();  // CR LF

    // Skips blanks, tabs and line ends, then reads an optional sign and digits up to the
    // next blank, tab or line end as a signed 32-bit value. At the end of the text (end of
    // file or a Ctrl-Z) it gives 0. Anything else is error 106.
    int32_t readInt();

    // Skips past the next CR and an LF right behind it; stops at the end of the text.
    void skipLine();

  private:
    enum class State { Closed, Reading, Writing };
    // Closes the file if open and finds the assigned existing file (error 2 when there is
    // none, the DOS error of a name DOS cannot use).
    std::filesystem::path closeAndFindExisting();
    void flushToOs();
    [[noreturn]] void fail(int errorNumber);

    Machine& machine_;
    std::string name_;
    bool assigned_ = false;
    State state_ = State::Closed;

    // Reading: the whole file, up to its first Ctrl-Z.
    std::string text_;
    size_t position_ = 0;

    // Writing.
    os::File file_;
    CreateMode mode_ = CreateMode::Replace;
    bool writeThrough_ = false;
    std::string pending_;
    std::filesystem::path finalPath_;
    std::filesystem::path tempPath_;
};

}  // namespace qx
