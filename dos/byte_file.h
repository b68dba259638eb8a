#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/os/file_failure.h"
#include "dos/os/os_files.h"

namespace qx {

class Machine;

// A file of the current directory opened for reading as bytes.
class ByteFile {
  public:
    explicit ByteFile(Machine& machine);
    ~ByteFile();
    ByteFile(const ByteFile&) = delete;
    ByteFile& operator=(const ByteFile&) = delete;

    // Opens for reading only; gives 0 or the DOS error code and never ends the program.
    int tryOpen(std::string_view name);
    // Opens for reading only; a failure ends the program with the run-time error.
    void open(std::string_view name);

    // Reads up to count bytes; gives how many arrived (a short read is no error).
    size_t read(void* buffer, size_t count);
    // Reads exactly count bytes; a short read ends the program with error 100.
    void readExactly(void* buffer, size_t count);

    int64_t size();
    void seek(int64_t position);
    void close();

  private:
    Machine& machine_;
    std::string name_;  // as the program gave it, for the run-time error report
    os::File file_;
    os::FileFailure failure_;  // why the last open failed, for the run-time error report
    int64_t position_ = 0;
};

}  // namespace qx
