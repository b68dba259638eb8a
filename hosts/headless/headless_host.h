#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "hosts/common/guides.h"
#include "hosts/common/pointer_editing.h"
#include "hosts/headless/key_script.h"
#include "pc/host.h"

namespace qx {

// Runs a program for tests and automation: keys from a script, a virtual clock in which
// waits take no real time, and snapshots of the screen (png, dac, and vga or txt/attr).
//
// The script is played in order:
// - keys go into the keyboard queue as soon as they are due, so keys typed during a delay
//   stay queued in order (a long run of them a few thousand at a time, as the program
//   reads them);
// - <Wait N> starts once every earlier key has been read and holds back everything after
//   it for N ms of virtual time; a program that polls the keyboard over and over meanwhile
//   finds the clock at the wait's end on its second poll, so no wait costs time in
//   proportion to N;
// - <Shot NAME> is taken when the program next tests or reads the keyboard after every
//   earlier key was read; <Break> requests Ctrl-Break at the same point;
// - <Click X Y> and <Drag X1 Y1 X2 Y2> act at the same point, as the mouse of a window
//   does: the keys they stand for (PointerEditing) are read before anything after them;
// - when the program tests or reads the keyboard and the script has nothing left (and no
//   key is queued and no wait is running), "key script exhausted" goes to the diagnostics
//   stream and the run ends as on Ctrl-Break.
// The snapshot "end" is written when the program ends, however it ends. With guides asked
// for, every snapshot also writes NAME.guides.png, what a window shows over the screen.
class HeadlessHost : public Host {
  public:
    // Snapshots go to shotsDirectory, which prepareShotsDirectory has made ready; without
    // one no snapshot is written. Messages of the host go to diagnostics (stderr).
    HeadlessHost(KeyScript script, std::optional<std::filesystem::path> shotsDirectory,
                 std::ostream& diagnostics, GuideMode guides = GuideMode::Off);

    uint64_t nowNs() override { return nowNs_; }
    void runUntil(Machine& machine, uint64_t deadlineNs, bool stopOnInput) override;
    void keyboardTested(Machine& machine) override;
    void statusChanged(const ProgramStatus& status) override { status_ = status; }
    void programEnded(Machine& machine, int exitCode) override;

    // True when a snapshot could not be written; each failure was reported as it happened.
    bool snapshotFailed() const { return snapshotFailed_; }

  private:
    // Plays the script's items that are due. Snapshots are taken only at a keyboard test.
    void feed(Machine& machine, bool keyboardTest);
    bool exhausted(const Machine& machine) const;
    [[noreturn]] void endExhausted(Machine& machine);
    void takeSnapshot(const Machine& machine, const std::string& name);

    KeyScript script_;
    size_t next_ = 0;
    // The keys or breaks of the item at next_ already played.
    uint32_t played_ = 0;
    uint64_t nowNs_ = 0;
    // The moment the running <Wait N> ends; nothing after it is played before.
    uint64_t waitEndsAtNs_ = 0;
    // The last thing the program asked of the clock was a poll of the keyboard that found
    // no key.
    bool pollingIdle_ = false;
    std::optional<std::filesystem::path> shotsDirectory_;
    std::ostream& diagnostics_;
    bool snapshotFailed_ = false;
    GuideMode guides_;
    ProgramStatus status_;
    PointerEditing pointer_;
};

}  // namespace qx
