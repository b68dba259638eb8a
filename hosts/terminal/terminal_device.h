#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qx {

// What the terminal's signals asked for since the last look.
struct TerminalSignals {
    bool resized = false;  // SIGWINCH
    bool resumed = false;  // SIGCONT: the terminal may have been used meanwhile
};

// The controlling terminal in raw mode on its alternate screen. It keeps the terminal's
// own settings and puts them back on every way out: restore(), the destructor, exit(),
// SIGTERM, SIGHUP, SIGINT, SIGQUIT and crash signals (SIGSEGV, SIGABRT, ...). A stop
// (SIGTSTP) restores it too, and a continue enters raw mode again.
//
// Output is queued and written without blocking, so that a slow terminal (over a slow
// link) never holds up the program or its keys; the host skips frames meanwhile.
class TerminalDevice {
  public:
    // Nothing when standard input or output is not a terminal.
    static std::unique_ptr<TerminalDevice> open();
    ~TerminalDevice();
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;

    // Raw mode (no echo, no line editing, no signals from ^C, ^Z, ^\, no flow control,
    // no CR/LF translation), the alternate screen, the cursor hidden, the title saved.
    void enter();
    // Writes what is queued (waiting up to a second), then puts the terminal back as it was,
    // its title too.
    void restore();

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    void updateSize();

    int inputFd() const { return fd_; }
    int signalFd() const;
    TerminalSignals takeSignals();

    // Reads what the terminal has sent; false once it has hung up.
    bool readAvailable(std::string& bytes);

    void queue(std::string_view bytes) { pending_.append(bytes); }
    bool hasPendingOutput() const { return pendingOffset_ < pending_.size(); }
    // Writes as much of the queue as the terminal takes now.
    void writeSome();
    // Bytes handed to the terminal so far.
    uint64_t bytesWritten() const { return bytesWritten_; }

  private:
    TerminalDevice(int fd, const termios& saved);
    void writeAll(uint64_t timeoutMs);

    int fd_;
    termios saved_;
    bool entered_ = false;
    bool hungUp_ = false;
    int columns_ = 80;
    int rows_ = 25;
    std::string pending_;
    size_t pendingOffset_ = 0;
    uint64_t bytesWritten_ = 0;
};

}  // namespace qx
