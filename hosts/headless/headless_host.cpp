#include "hosts/headless/headless_host.h"

#include <ostream>

#include "dos/escaped_text.h"
#include "dos/program_end.h"
#include "hosts/headless/snapshot.h"
#include "pc/machine.h"

namespace qx {
namespace {

constexpr uint64_t kNsPerMs = 1'000'000;
constexpr const char* kEndSnapshot = "end";
// Keys of the script put into the keyboard queue before the program reads them.
constexpr size_t kKeysQueuedAhead = 4096;

}  // namespace

HeadlessHost::HeadlessHost(KeyScript script, std::optional<std::filesystem::path> shotsDirectory,
                           std::ostream& diagnostics, GuideMode guides)
    : script_(std::move(script)),
      shotsDirectory_(std::move(shotsDirectory)),
      diagnostics_(diagnostics),
      guides_(guides) {}

void HeadlessHost::feed(Machine& machine, bool keyboardTest) {
    // A requested break ends the program before anything later in the script happens.
    if (machine.breakRequested)
        return;
    const std::vector<ScriptItem>& items = script_.items;
    // The keys of a click or a drag go in as the program reads the ones before them.
    if (keyboardTest)
        pointer_.feed(status_, machine.keyboard);
    while (next_ < items.size() && nowNs_ >= waitEndsAtNs_ && !pointer_.hasEvents()) {
        const ScriptItem& item = items[next_];
        switch (item.kind) {
            case ScriptItem::Kind::Characters:
            case ScriptItem::Kind::Character:
            case ScriptItem::Kind::Extended:
                // The keys go into the queue a few thousand at a time, as it empties: the
                // program reads them in the same order and at the same moments, and a long
                // script never takes a second copy of itself in the queue.
                while (played_ < item.value) {
                    if (machine.keyboard.size() >= kKeysQueuedAhead)
                        return;
                    if (item.kind == ScriptItem::Kind::Characters) {
                        machine.keyboard.pushCharacter(
                            static_cast<uint8_t>(script_.text[item.offset + played_]));
                    } else if (item.kind == ScriptItem::Kind::Character) {
                        machine.keyboard.pushCharacter(item.code);
                    } else {
                        machine.keyboard.pushExtended(item.code);
                    }
                    ++played_;
                }
                break;
            case ScriptItem::Kind::Wait:
                if (!machine.keyboard.empty())
                    return;
                waitEndsAtNs_ = nowNs_ + item.value * kNsPerMs;
                break;
            case ScriptItem::Kind::Shot:
                if (!keyboardTest || !machine.keyboard.empty())
                    return;
                takeSnapshot(machine, std::string(script_.textOf(item)));
                break;
            case ScriptItem::Kind::Click:
            case ScriptItem::Kind::Drag:
                if (!keyboardTest || !machine.keyboard.empty())
                    return;
                if (item.kind == ScriptItem::Kind::Click) {
                    pointer_.press({static_cast<int>(item.value), static_cast<int>(item.offset)});
                } else {
                    pointer_.press({static_cast<int>(item.value & 0xFFFF),
                                    static_cast<int>(item.value >> 16)});
                    pointer_.move({static_cast<int>(item.offset & 0xFFFF),
                                   static_cast<int>(item.offset >> 16)});
                }
                pointer_.release();
                pointer_.feed(status_, machine.keyboard);
                break;
            case ScriptItem::Kind::Break:
                if (!machine.keyboard.empty())
                    return;
                machine.breakRequested = true;
                // Each repetition is one request; the program ends at its next keyboard
                // test or console write.
                if (++played_ >= item.value) {
                    played_ = 0;
                    ++next_;
                }
                return;
        }
        played_ = 0;
        ++next_;
    }
}

bool HeadlessHost::exhausted(const Machine& machine) const {
    return next_ == script_.items.size() && machine.keyboard.empty() && !machine.breakRequested &&
           nowNs_ >= waitEndsAtNs_ && !pointer_.hasEvents();
}

void HeadlessHost::endExhausted(Machine& machine) {
    diagnostics_ << "key script exhausted\n" << std::flush;
    breakProgram(machine);
}

void HeadlessHost::keyboardTested(Machine& machine) {
    feed(machine, true);
    if (exhausted(machine))
        endExhausted(machine);
}

void HeadlessHost::runUntil(Machine& machine, uint64_t deadlineNs, bool stopOnInput) {
    // Waiting with stopOnInput is the program waiting for a key: a keyboard test.
    if (!stopOnInput)
        pollingIdle_ = false;
    for (;;) {
        feed(machine, stopOnInput);
        if (stopOnInput) {
            if (!machine.keyboard.empty() || machine.breakRequested) {
                pollingIdle_ = false;
                return;
            }
            if (exhausted(machine))
                endExhausted(machine);
            // A program that polls the keyboard again, having done nothing that takes time
            // since its last poll found nothing, waits for a key; none comes before the
            // running wait ends, and a poll may last until the next key: the clock goes
            // there at once, so a wait of any length costs two polls.
            if (pollingIdle_ && nowNs_ < waitEndsAtNs_) {
                nowNs_ = waitEndsAtNs_;
                continue;
            }
        }
        // Nothing happens before the running wait ends: jump to that moment, or to the
        // deadline when it comes first.
        if (nowNs_ < waitEndsAtNs_ && waitEndsAtNs_ <= deadlineNs) {
            nowNs_ = waitEndsAtNs_;
            continue;
        }
        if (deadlineNs > nowNs_)
            nowNs_ = deadlineNs;
        pollingIdle_ = stopOnInput;
        return;
    }
}

void HeadlessHost::takeSnapshot(const Machine& machine, const std::string& name) {
    if (!shotsDirectory_)
        return;
    std::string error;
    const bool written =
        writeSnapshot(machine.adapter, *shotsDirectory_, name, error) &&
        (guides_ == GuideMode::Off ||
         writeGuidesSnapshot(machine.adapter, status_, guides_, *shotsDirectory_, name, error));
    if (!written) {
        diagnostics_ << "snapshot " << escapedText(name) << " not written: " << error << "\n"
                     << std::flush;
        snapshotFailed_ = true;
    }
}

void HeadlessHost::programEnded(Machine& machine, int exitCode) {
    (void)exitCode;
    takeSnapshot(machine, kEndSnapshot);
}

}  // namespace qx
