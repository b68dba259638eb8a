#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dos/os/os_files.h"
#include "dos/os/os_save.h"

namespace qx {

class Machine;

// How rewrite creates a text file.
enum class CreateMode {
    // Saved whole at close through the one save path (os_save.h): a failure leaves the old
    // file as it was.
    Replace,
    // Created new; a file of that name that already exists is refused with error 80, so
    // nothing that appeared meanwhile is ever truncated. Written record by record (see
    // flush).
    Exclusive,
};

// A DOS text file of the current directory. Every operation checks its result; a failure
// ends the program with the run-time error of its DOS or run-time error number.
class TextFile {
  public:
    // The most bytes reset reads of a file. The setup files need a few dozen; a file that
    // holds more is read up to here, and a read that needs what lies beyond is error 100.
    static constexpr size_t kTextFileReadLimit = size_t{4} << 20;

    explicit TextFile(Machine& machine);
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    void assign(std::string_view name);

    // Opens the assigned file for reading (error 2 when it does not exist, 5 when it is not
    // an ordinary file: a folder, a device, a pipe).
    void reset();

    // Creates the assigned file for writing. With writeThrough every line end hands the
    // line to the operating system at once, so nothing written is lost when the program
    // ends in any other way.
    void rewrite(CreateMode mode, bool writeThrough = false);

    // Opens the assigned existing file for writing after its last byte (DOS Append): error
    // 2 when it does not exist, 5 when it may not be written or is a link. Gives the file's
    // length at that moment. Written record by record, as a file made with Exclusive.
    // writeThrough as for rewrite.
    int64_t append(bool writeThrough = false);

    // Hands what was written to the operating system, then cuts the file being written back
    // to its first `length` bytes, on the disk before it returns.
    void truncate(int64_t length);

    void close();

    void writeText(std::string_view text);
    void writeChar(uint8_t character);
    void writeInt(int32_t value);
    void writeLineEnd();  // CR LF

    // Hands what was written since the last line end handed over (or since the last flush)
    // to the operating system in one write. A file written record by record takes it as
    // one record: when it cannot be written whole, the file is cut back to its last whole
    // record (a file made here with nothing in it is removed) and the program ends with
    // the run-time error.
    void flush();

    // A file written record by record, opened here: whether another program changed its
    // length since it was last written here (false for other files).
    bool changedElsewhere();

    // A file written record by record: flushes its records to the disk when they have
    // waited a second (os::RecordFile::keepDurable); nothing for other files.
    void keepDurable();

    // Skips blanks, tabs and line ends, then reads an optional sign and digits up to the
    // next blank, tab or line end as a signed 32-bit value. At the end of the text (end of
    // file or a Ctrl-Z) it gives 0. Anything else is error 106.
    int32_t readInt();

    // Skips past the next CR and an LF right behind it; stops at the end of the text.
    void skipLine();

  private:
    enum class State { Closed, Reading, Writing };
    // Every opening first closes the file if it is open and checks the name assigned (the
    // DOS error of a name DOS cannot use).
    void closeAndCheckName();
    // That, then finds the assigned existing file (error 2 when there is none).
    std::filesystem::path closeAndFindExisting();
    void flushToOs();
    [[noreturn]] void fail(int errorNumber);
    [[noreturn]] void fail(const os::FileFailure& failure);

    Machine& machine_;
    std::string name_;
    bool assigned_ = false;
    State state_ = State::Closed;

    [[noreturn]] void failReadingPastTheLimit();
    // Error 106 for the word at start of the text, told with its line and what it holds.
    [[noreturn]] void failNumber(size_t start, std::string_view word, bool tooLarge);

    // Reading: the file up to its first Ctrl-Z or to kTextFileReadLimit bytes; cut_ when it
    // holds more than that and the text read is not all of it.
    std::string text_;
    bool cut_ = false;
    size_t position_ = 0;

    // Writing: a whole save (Replace) or a file of records (Exclusive, append).
    os::Save save_;
    os::RecordFile records_;
    CreateMode mode_ = CreateMode::Replace;
    bool writeThrough_ = false;
    std::string pending_;
};

}  // namespace qx
