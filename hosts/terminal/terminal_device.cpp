#include "hosts/terminal/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define QX_SANITIZED 1
#endif

namespace qx {
namespace {

// Leaves the alternate screen with the terminal's colours, cursor, cursor shape and title
// back. It starts with CAN, which ends any sequence that a frame cut off half-way. The
// title goes back by the terminal's title stack (XTWINOPS 22 and 23), which terminals
// without one ignore.
constexpr char kRestoreSequence[] = "\x18\x1b[0m\x1b[0 q\x1b[?2026l\x1b[?25h\x1b[?1049l\x1b[23;0t";
constexpr char kEnterSequence[] = "\x1b[22;0t\x1b[?1049h\x1b[r\x1b[?25l\x1b[0m\x1b[H\x1b[2J";

constexpr int kTerminatingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// Signal handlers can reach only static storage, so the terminal's saved settings are
// kept here as well, for the handlers that put them back. There is one controlling
// terminal per process, hence one of these.
struct RestoreState {
    volatile sig_atomic_t active = 0;
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t resumed = 0;
    int fd = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    bool atExitRegistered = false;
    termios saved{};
    struct sigaction previous[NSIG] {};
    bool installed[NSIG]{};
};
constinit RestoreState gRestore;

void wake() {
    if (gRestore.wakeWrite >= 0) {
        char byte = 1;
        ssize_t ignored = write(gRestore.wakeWrite, &byte, 1);
        (void)ignored;
    }
}

// Async-signal-safe: write, poll and tcsetattr only.
void restoreTerminalNow() {
    if (!gRestore.active)
        return;
    gRestore.active = 0;
    const char* bytes = kRestoreSequence;
    size_t left = sizeof kRestoreSequence - 1;
    for (int attempt = 0; left > 0 && attempt < 50; ++attempt) {
        ssize_t written = write(gRestore.fd, bytes, left);
        if (written > 0) {
            bytes += written;
            left -= static_cast<size_t>(written);
        } else if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd out{gRestore.fd, POLLOUT, 0};
            poll(&out, 1, 20);
        } else {
            break;  // the terminal is gone
        }
    }
    tcsetattr(gRestore.fd, TCSANOW, &gRestore.saved);
}

void reRaise(int signal) {
    sigaction(signal, &gRestore.previous[signal], nullptr);
    gRestore.installed[signal] = false;
    raise(signal);
}

void onTerminatingSignal(int signal) {
    int savedErrno = errno;
    restoreTerminalNow();
    reRaise(signal);
    errno = savedErrno;
}

void onCrashSignal(int signal, siginfo_t* info, void*) {
    restoreTerminalNow();
    sigaction(signal, &gRestore.previous[signal], nullptr);
    gRestore.installed[signal] = false;
    // A fault comes back when the instruction runs again, now to the previous handler
    // (the default, or a sanitizer's report); a sent signal is sent again.
    if (info == nullptr || info->si_code <= 0 || signal == SIGABRT)
        raise(signal);
}

void onStop(int) {
    int savedErrno = errno;
    bool wasActive = gRestore.active;
    restoreTerminalNow();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);  // stops here until continued
    struct sigaction again {};
    again.sa_handler = onStop;
    again.sa_flags = SA_NODEFER | SA_RESTART;
    sigemptyset(&again.sa_mask);
    sigaction(SIGTSTP, &again, nullptr);
    if (wasActive) {
        gRestore.resumed = 1;
        wake();
    }
    errno = savedErrno;
}

void onContinue(int) {
    int savedErrno = errno;
    gRestore.resumed = 1;
    wake();
    errno = savedErrno;
}

void onResize(int) {
    int savedErrno = errno;
    gRestore.resized = 1;
    wake();
    errno = savedErrno;
}

void install(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags | SA_RESTART;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (previous.sa_handler == SIG_IGN && !(previous.sa_flags & SA_SIGINFO))
        return;
    sigaction(signal, &action, &gRestore.previous[signal]);
    gRestore.installed[signal] = true;
}

void installCrashHandler(int signal) {
    struct sigaction action {};
    action.sa_sigaction = onCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, &gRestore.previous[signal]);
    gRestore.installed[signal] = true;
}

void installHandlers() {
    for (int signal : kTerminatingSignals)
        install(signal, onTerminatingSignal, 0);
    for (int signal : kCrashSignals)
        installCrashHandler(signal);
    install(SIGTSTP, onStop, SA_NODEFER);
    install(SIGCONT, onContinue, 0);
    install(SIGWINCH, onResize, 0);
}

void removeHandlers() {
    for (int signal = 1; signal < NSIG; ++signal) {
        if (gRestore.installed[signal]) {
            sigaction(signal, &gRestore.previous[signal], nullptr);
            gRestore.installed[signal] = false;
        }
    }
}

void restoreAtExit() {
    restoreTerminalNow();
}

}  // namespace

std::unique_ptr<TerminalDevice> TerminalDevice::open() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return nullptr;
    // An open file description of our own, so that non-blocking writes do not reach the
    // shell's standard output after the program ends.
    int fd = -1;
    if (const char* name = ttyname(STDOUT_FILENO)) {
        fd = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0)
        fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    termios saved{};
    if (tcgetattr(fd, &saved) != 0) {
        close(fd);
        return nullptr;
    }
    if (gRestore.wakeRead < 0) {
        int pipeFds[2];
        if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
            close(fd);
            return nullptr;
        }
        gRestore.wakeRead = pipeFds[0];
        gRestore.wakeWrite = pipeFds[1];
    }
    return std::unique_ptr<TerminalDevice>(new TerminalDevice(fd, saved));
}

TerminalDevice::TerminalDevice(int fd, const termios& saved) : fd_(fd), saved_(saved) {
    updateSize();
}

TerminalDevice::~TerminalDevice() {
    restore();
    close(fd_);
}

void TerminalDevice::enter() {
    gRestore.fd = fd_;
    gRestore.saved = saved_;
    if (!gRestore.atExitRegistered) {
        std::atexit(restoreAtExit);
#ifdef QX_SANITIZED
        // A sanitizer ends the program without exit handlers or signals.
        __sanitizer_set_death_callback(restoreAtExit);
#endif
        gRestore.atExitRegistered = true;
    }
    if (!entered_)
        installHandlers();
    termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    // The terminal's suspend key (Ctrl-Z) stops the job as in every full-screen program:
    // the terminal sends SIGTSTP, whose handler gives the terminal back first. Ctrl-C and
    // Ctrl-\ stay keys (Ctrl-C is the PC's Ctrl-Break), so the terminal's signals stay as
    // they were with only the suspend character left.
    raw.c_cc[VINTR] = _POSIX_VDISABLE;
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSANOW, &raw);
    entered_ = true;
    gRestore.active = 1;
    pending_.clear();
    pendingOffset_ = 0;
    queue(kEnterSequence);
    writeSome();
}

void TerminalDevice::restore() {
    if (!entered_)
        return;
    writeAll(1000);
    pending_.clear();
    pendingOffset_ = 0;
    restoreTerminalNow();
    removeHandlers();
    entered_ = false;
}

void TerminalDevice::updateSize() {
    winsize size{};
    if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns_ = size.ws_col;
        rows_ = size.ws_row;
    }
}

int TerminalDevice::signalFd() const {
    return gRestore.wakeRead;
}

TerminalSignals TerminalDevice::takeSignals() {
    char drain[64];
    while (read(gRestore.wakeRead, drain, sizeof drain) > 0) {
    }
    TerminalSignals signals;
    signals.resized = gRestore.resized != 0;
    signals.resumed = gRestore.resumed != 0;
    gRestore.resized = 0;
    gRestore.resumed = 0;
    return signals;
}

bool TerminalDevice::readAvailable(std::string& bytes) {
    if (hungUp_)
        return false;
    char buffer[4096];
    for (;;) {
        ssize_t count = read(fd_, buffer, sizeof buffer);
        if (count > 0) {
            bytes.append(buffer, static_cast<size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno == EAGAIN)
            return true;
        hungUp_ = true;  // end of input or an error: the terminal has gone
        return false;
    }
}

void TerminalDevice::writeSome() {
    while (!hungUp_ && pendingOffset_ < pending_.size()) {
        ssize_t written =
            write(fd_, pending_.data() + pendingOffset_, pending_.size() - pendingOffset_);
        if (written > 0) {
            pendingOffset_ += static_cast<size_t>(written);
            bytesWritten_ += static_cast<uint64_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            return;
        } else {
            hungUp_ = true;
            break;
        }
    }
    pending_.clear();
    pendingOffset_ = 0;
}

void TerminalDevice::writeAll(uint64_t timeoutMs) {
    for (uint64_t waited = 0; hasPendingOutput() && !hungUp_ && waited < timeoutMs; waited += 20) {
        writeSome();
        if (!hasPendingOutput())
            break;
        pollfd out{fd_, POLLOUT, 0};
        poll(&out, 1, 20);
    }
}

}  // namespace qx
