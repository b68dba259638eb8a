#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/host.h"
#include "platform/hosts/headless/key_script.h"

namespace qx {

// Runs a program for tests and automation: keys from a script, a virtual clock in which
// waits take no real time, and snapshots of the screen (png, dac, and vga or txt/attr).
class HeadlessHost : public Host {
  public:
    // Snapshots go to shotsDirectory (created if missing) when it is given.
    HeadlessHost(KeyScript script, std::optional<std::filesystem::path> shotsDirectory);

    uint64_t nowNs() override { return nowNs_; }
    void runUntil(Machine& machine, uint64_t deadlineNs, bool stopOnInput) override;
    void keyboardTested(Machine& machine) override;
    void programEnded(Machine& machine, int exitCode) override;

    // Writes NAME.png, NAME.dac and NAME.vga or NAME.txt and NAME.attr.
    void writeSnapshot(const Machine& machine, const std::string& name);

  private:
    // Moves the script's keys that are due into the keyboard queue.
    void feed(Machine& machine, bool keyboardTest);

    KeyScript script_;
    size_t next_ = 0;
    uint64_t nowNs_ = 0;
    uint64_t keysAvailableAtNs_ = 0;
    std::optional<std::filesystem::path> shotsDirectory_;
};

}  // namespace qx
