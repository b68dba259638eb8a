/*
 * Runs outside programs without a shell, and on top of that drives a private tmux server for the
 * tests. The session methods that talk to tmux build an argument list, tmux() puts the socket and
 * config options in front, and runCommand() spawns the program, reads its output to the end and
 * collects its exit status. The config must be on disk before the first tmux command, since that
 * command starts the server.
 */
#include "tests/hosts/terminal/tmux_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

extern char** environ;

namespace qx::test {

CommandResult runCommand(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // posix_spawnp() takes char*, not const char*, so the pointers go into these copies. The
    // copies must stay unchanged and alive until the spawn.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    CommandResult result;
    // O_CLOEXEC closes both pipe ends in the child at exec; the duplicate made on standard output
    // does not inherit the flag and stays open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must close before the read loop, or read() would never report end of
    // file.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return result;
    }
    char buffer[65536];
    ssize_t count;
    // Drained before waitpid(): a child with more output than the pipe holds would block on its
    // write and never exit.
    while ((count = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        result.output.append(buffer, static_cast<size_t>(count));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit with 3 gives 3; death by a signal gives -1, the same as a failed spawn.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TmuxSession::TmuxSession(int columns, int rows, const std::filesystem::path& folder,
                         const std::vector<std::string>& environment,
                         const std::vector<std::string>& command) {
    static std::atomic<int> sessions{0};
    // The process id keeps parallel test processes apart and the counter keeps sessions within one
    // process apart: process 4242 gets "qxterm-4242-0", then "qxterm-4242-1".
    socket_ = "qxterm-" + std::to_string(getpid()) + "-" + std::to_string(sessions++);
    config_ = configFolder_ / "tmux.conf";
    // The temporary stream closes at the end of this statement, so the file is complete when tmux
    // reads it. With the status line off, the pane gets the full row count.
    std::ofstream(config_) << "set -g default-terminal tmux-256color\n"
                              "set -g status off\n"
                              "set -sg escape-time 0\n"
                              "set -g history-limit 0\n";
    std::vector<std::string> arguments = {
        "new-session",        "-d", "-x",           std::to_string(columns), "-y",
        std::to_string(rows), "-c", folder.string()};
    for (const std::string& entry : environment) {
        arguments.push_back("-e");
        arguments.push_back(entry);
    }
    // tmux takes the words after its own options as the program to run, so the command goes last.
    arguments.insert(arguments.end(), command.begin(), command.end());
    tmux(arguments);
}

TmuxSession::~TmuxSession() {
    tmux({"kill-server"});
}

CommandResult TmuxSession::tmux(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"tmux", "-L", socket_, "-f", config_.string()});
    return runCommand(arguments);
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys, bool literal) {
    std::vector<std::string> arguments = {"send-keys"};
    if (literal)
        arguments.push_back("-l");
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    tmux(arguments);
}

std::string TmuxSession::captureWithColors() {
    return tmux({"capture-pane", "-e", "-p", "-N"}).output;
}

std::string TmuxSession::display(const std::string& format) {
    std::string value = tmux({"display-message", "-p", format}).output;
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

void TmuxSession::resize(int columns, int rows) {
    tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

bool TmuxSession::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Tested before the clock, so done() runs at least once even with a zero timeout, and once
        // more after the last sleep.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace qx::test
