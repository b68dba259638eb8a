#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace qx::test {

struct CommandResult {
    int exitCode = -1;
    std::string output;  // standard output
};

// Runs a program (found on PATH) with arguments, no shell; gives its exit code and output.
CommandResult runCommand(const std::vector<std::string>& arguments);

// A tmux server of its own with one pane that runs a program, for driving the terminal
// host as a person would: keys in, screen out.
class TmuxSession {
  public:
    // Starts command in a pane of columns x rows in folder, with the environment entries
    // ("NAME=value") set there. TERM in the pane is tmux-256color.
    TmuxSession(int columns, int rows, const std::filesystem::path& folder,
                const std::vector<std::string>& environment,
                const std::vector<std::string>& command);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // tmux send-keys: key names ("Up", "Enter", "C-c", "F1") or, with literal, text.
    void sendKeys(const std::vector<std::string>& keys, bool literal = false);
    // The screen with its colours: capture-pane -e -p -N.
    std::string captureWithColors();
    // A tmux format of the pane, e.g. "#{alternate_on}".
    std::string display(const std::string& format);
    void resize(int columns, int rows);

    pid_t panePid() { return static_cast<pid_t>(std::stol("0" + display("#{pane_pid}"))); }

    // Polls every 20 ms until done() holds or the time runs out; tells which.
    static bool waitFor(const std::function<bool()>& done,
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(8000));

  private:
    CommandResult tmux(std::vector<std::string> arguments);

    std::string socket_;
    TempFolder configFolder_{"qxterm-"};  // holds the config; goes after the server
    std::filesystem::path config_;
};

}  // namespace qx::test
