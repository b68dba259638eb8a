#include "hosts/terminal/terminal_host.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/status_title.h"
#include "hosts/terminal/frame_encoder.h"
#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/screen_composer.h"
#include "hosts/terminal/terminal_colors.h"
#include "hosts/terminal/terminal_device.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace qx {
namespace {

// A wait for input whose deadline is at most this far ahead is a keyboard poll.
constexpr uint64_t kKeyboardPollNs = 2'000'000;
// How long a keyboard poll may sleep when no key comes.
constexpr uint64_t kKeyboardPollSleepNs = 250'000'000;

uint64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The PC shown in the terminal it runs in. Frames are drawn at the start of display frames
// of the monotonic clock, only when the screen changed; between them the host sleeps in
// poll() until a key, a signal or the next due frame.
class TerminalHost final : public Host {
  public:
    TerminalHost(std::unique_ptr<TerminalDevice> device, ColorDepth depth,
                 std::string_view programName)
        : device_(std::move(device)),
          composer_(depth),
          encoder_(depth),
          programName_(programName),
          title_(programName),
          startNs_(monotonicNs()) {
        device_->enter();
        sendTitle();
    }

    ~TerminalHost() override { finish(); }

    uint64_t nowNs() override { return monotonicNs() - startNs_; }

    void runUntil(Machine& machine, uint64_t deadlineNs, bool stopOnInput) override;

    void bell() override {
        device_->queue("\a");
        device_->writeSome();
    }

    // The terminal's title tells what the program works on, as a window's does.
    void statusChanged(const ProgramStatus& status) override {
        std::string title = statusTitle(status, programName_);
        if (title == title_)
            return;
        title_ = std::move(title);
        sendTitle();
    }

    void userMessage(std::string_view cp437Line, bool isError) override {
        // The alternate screen goes away at the end: the messages are printed after it.
        messages_.emplace_back(std::string(cp437Line), isError);
    }

    // Printed now only where it cannot spoil the screen: stderr elsewhere than the terminal.
    void startWarning(std::string_view cp437Line) override {
        if (isatty(STDERR_FILENO))
            messages_.emplace_back(std::string(cp437Line), true);
        else
            Host::startWarning(cp437Line);
    }

    void programEnded(Machine& machine, int exitCode) override {
        (void)machine;
        (void)exitCode;
        finish();
    }

  private:
    bool inputWaiting(const Machine& machine) const {
        return !machine.keyboard.empty() || machine.breakRequested;
    }
    // Sets the terminal's title (OSC 2); the title holds no control characters.
    void sendTitle() {
        device_->queue("\x1b]2;" + title_ + "\x07");
        device_->writeSome();
    }
    void waitForEvents(Machine& machine, uint64_t timeoutNs);
    void deliver(Machine& machine);
    void presentIfDue(Machine& machine, uint64_t now);
    uint64_t nextWakeNs(const Machine& machine, uint64_t now, uint64_t deadlineNs) const;
    void finish();

    std::unique_ptr<TerminalDevice> device_;
    ScreenComposer composer_;
    FrameEncoder encoder_;
    KeyDecoder decoder_;
    TerminalFrame frame_;
    std::string bytes_;
    std::string input_;
    std::vector<DosKey> keys_;
    std::vector<std::pair<std::string, bool>> messages_;
    std::string programName_;
    std::string title_;
    uint64_t startNs_;
    bool presented_ = false;
    bool redrawWanted_ = true;
    uint64_t presentedFrame_ = 0;
    uint64_t presentedChangeCount_ = 0;
    bool inputOpen_ = true;
    bool finished_ = false;
};

void TerminalHost::deliver(Machine& machine) {
    for (const DosKey& key : keys_) {
        switch (key.kind) {
            case DosKey::Kind::Character:
                machine.keyboard.pushCharacter(key.code);
                break;
            case DosKey::Kind::Extended:
                machine.keyboard.pushExtended(key.code);
                break;
            case DosKey::Kind::Break:
                machine.breakRequested = true;
                break;
        }
    }
    keys_.clear();
}

void TerminalHost::waitForEvents(Machine& machine, uint64_t timeoutNs) {
    pollfd fds[2] = {{device_->inputFd(), 0, 0}, {device_->signalFd(), POLLIN, 0}};
    if (inputOpen_)
        fds[0].events |= POLLIN;
    if (device_->hasPendingOutput())
        fds[0].events |= POLLOUT;
    timespec timeout{static_cast<time_t>(timeoutNs / 1'000'000'000u),
                     static_cast<long>(timeoutNs % 1'000'000'000u)};
    if (ppoll(fds, 2, &timeout, nullptr) <= 0)
        return;

    if (fds[1].revents & POLLIN) {
        TerminalSignals signals = device_->takeSignals();
        if (signals.resumed) {
            device_->enter();
            sendTitle();
            encoder_.invalidate();
            redrawWanted_ = true;
        }
        if (signals.resized || signals.resumed) {
            device_->updateSize();
            encoder_.invalidate();
            redrawWanted_ = true;
        }
    }
    if (fds[0].revents & POLLOUT)
        device_->writeSome();
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        input_.clear();
        bool open = device_->readAvailable(input_);
        decoder_.feed(input_, nowNs(), keys_);
        if (!open) {
            // The terminal has gone: the program ends as on Ctrl-Break.
            inputOpen_ = false;
            decoder_.expire(0, keys_, true);
            machine.breakRequested = true;
        }
        deliver(machine);
    }
}

void TerminalHost::presentIfDue(Machine& machine, uint64_t now) {
    bool changed = redrawWanted_ || machine.adapter.changeCount != presentedChangeCount_;
    if (!changed)
        return;
    uint64_t frame = frameAt(now);
    if (presented_ && frame <= presentedFrame_)
        return;  // one picture per display frame
    // A terminal still busy with the last picture skips this one; the next shows the
    // screen as it is then.
    if (device_->hasPendingOutput())
        return;
    composer_.compose(machine.adapter, device_->columns(), device_->rows(), frame_);
    bytes_.clear();
    encoder_.encode(frame_, bytes_);
    if (!bytes_.empty()) {
        device_->queue(bytes_);
        device_->writeSome();
    }
    presented_ = true;
    presentedFrame_ = frame;
    presentedChangeCount_ = machine.adapter.changeCount;
    redrawWanted_ = false;
}

uint64_t TerminalHost::nextWakeNs(const Machine& machine, uint64_t now, uint64_t deadlineNs) const {
    uint64_t wake = deadlineNs;
    bool changed = redrawWanted_ || machine.adapter.changeCount != presentedChangeCount_;
    if (changed && !device_->hasPendingOutput()) {
        wake = std::min(wake, presented_ ? frameStartNs(presentedFrame_ + 1) : now);
    }
    if (std::optional<uint64_t> escape = decoder_.pendingDeadline()) {
        wake = std::min(wake, *escape);
    }
    return wake;
}

void TerminalHost::runUntil(Machine& machine, uint64_t deadlineNs, bool stopOnInput) {
    // A keyboard poll sleeps until a key comes (or a while) rather than for its
    // millisecond: waking a thousand times a second to find nothing costs more than a
    // percent of a core, and a key still ends the sleep the moment it arrives. Frames
    // that fall due meanwhile are drawn.
    uint64_t start = nowNs();
    if (stopOnInput && deadlineNs > start && deadlineNs - start <= kKeyboardPollNs) {
        deadlineNs = start + kKeyboardPollSleepNs;
    }
    for (;;) {
        uint64_t now = nowNs();
        decoder_.expire(now, keys_);
        deliver(machine);
        if (stopOnInput && inputWaiting(machine))
            return;
        presentIfDue(machine, now);
        // One poll() per pass: it sleeps until the next thing due, or, past the deadline,
        // only takes what has already arrived.
        uint64_t wake = now >= deadlineNs ? now : nextWakeNs(machine, now, deadlineNs);
        waitForEvents(machine, wake > now ? wake - now : 0);
        if (stopOnInput && inputWaiting(machine))
            return;
        if (now >= deadlineNs || nowNs() >= deadlineNs) {
            decoder_.expire(nowNs(), keys_);
            deliver(machine);
            return;
        }
    }
}

void TerminalHost::finish() {
    if (finished_)
        return;
    finished_ = true;
    device_->restore();
    for (const auto& [line, isError] : messages_)
        Host::userMessage(line, isError);
    messages_.clear();
}

}  // namespace

std::unique_ptr<Host> makeTerminalHost(std::string_view programName) {
    std::unique_ptr<TerminalDevice> device = TerminalDevice::open();
    if (!device)
        return nullptr;
    ColorDepth depth = detectColorDepth(environment("COLORTERM"), environment("TERM"));
    return std::make_unique<TerminalHost>(std::move(device), depth, programName);
}

std::optional<std::string_view> terminalHostMissing() {
    return std::nullopt;
}

}  // namespace qx
