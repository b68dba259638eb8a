#include "hosts/headless/headless_host.h"

#include <ostream>

#include "dos/program_end.h"
#include "hosts/headless/snapshot.h"
#include "pc/machine.h"

namespace qx {
namespace {

constexpr uint64_t kNsPerMs = 1'000'000;
constexpr const char* kEndSnapshot = "end";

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
    while (next_ < script_.size() && nowNs_ >= waitEndsAtNs_) {
        const ScriptItem& item = script_[next_];
        switch (item.kind) {
            case ScriptItem::Kind::Character:
                for (uint32_t i = 0; i < item.count; ++i)
                    machine.keyboard.pushCharacter(item.code);
                break;
            case ScriptItem::Kind::Extended:
                for (uint32_t i = 0; i < item.count; ++i)
                    machine.keyboard.pushExtended(item.code);
                break;
            case ScriptItem::Kind::Wait:
                if (!machine.keyboard.empty())
                    return;
                waitEndsAtNs_ = nowNs_ + item.waitMs * kNsPerMs;
                break;
            case ScriptItem::Kind::Shot:
                if (!keyboardTest || !machine.keyboard.empty())
                    return;
                takeSnapshot(machine, item.shotName);
                break;
            case ScriptItem::Kind::Break:
                if (!machine.keyboard.empty())
                    return;
                machine.breakRequested = true;
                // Each repetition is one request; the program ends at its next keyboard
                // test or console write.
                if (++breaksPlayed_ >= item.count) {
                    breaksPlayed_ = 0;
                    ++next_;
                }
                return;
        }
        ++next_;
    }
}

bool HeadlessHost::exhausted(const Machine& machine) const {
    return next_ == script_.size() && machine.keyboard.empty() && !machine.breakRequested &&
           nowNs_ >= waitEndsAtNs_;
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
    for (;;) {
        feed(machine, stopOnInput);
        if (stopOnInput) {
            if (!machine.keyboard.empty() || machine.breakRequested)
                return;
            if (exhausted(machine))
                endExhausted(machine);
        }
        // Nothing happens before the running wait ends: jump to that moment, or to the
        // deadline when it comes first.
        if (nowNs_ < waitEndsAtNs_ && waitEndsAtNs_ <= deadlineNs) {
            nowNs_ = waitEndsAtNs_;
            continue;
        }
        if (deadlineNs > nowNs_)
            nowNs_ = deadlineNs;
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
        diagnostics_ << "snapshot " << name << " not written: " << error << "\n" << std::flush;
        snapshotFailed_ = true;
    }
}

void HeadlessHost::programEnded(Machine& machine, int exitCode) {
    (void)exitCode;
    takeSnapshot(machine, kEndSnapshot);
}

}  // namespace qx
