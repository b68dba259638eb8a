#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace qx::test {

struct ProgramResult {
    int exitCode = -1;
    std::string out;
    std::string err;
    // The bytes the program and its threads read from files (the system's count of what
    // read calls gave), -1 when the system does not tell.
    long long bytesRead = -1;
};

// The bytes an ended but not yet waited-for process read, from the system's accounting.
inline long long bytesReadBy(pid_t process) {
    std::ifstream io("/proc/" + std::to_string(process) + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return -1;
}

// A launcher that runs a program under strace, its trace in log, with these words of
// strace's own (what to trace, which calls to make fail). The leak checker of a sanitizer
// build cannot run under a tracer: it is turned off.
inline std::vector<std::string> straceLauncher(const std::string& log,
                                               const std::vector<std::string>& words) {
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> launcher = {
        "env",    "ASAN_OPTIONS=" + std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0",
        "strace", "-qq",
        "-o",     log};
    launcher.insert(launcher.end(), words.begin(), words.end());
    return launcher;
}

// Runs a program of the build (QX_BIN_DIR) with these words in folder, its standard output
// and error kept in files of scratch. The environment is the test's without any QX_
// variable, with the user's data folder in scratch/data (what a failed save keeps lands
// there, never in the tester's home), plus extraEnvironment ("NAME=value"). With a launcher (a
// command and its words, looked up in PATH), the launcher runs the program.
inline ProgramResult runProgram(const std::string& name, const std::vector<std::string>& words,
                                const std::filesystem::path& folder,
                                const std::filesystem::path& scratch,
                                const std::vector<std::string>& extraEnvironment = {},
                                const std::vector<std::string>& launcher = {}) {
    const std::string outPath = (scratch / "stdout.txt").string();
    const std::string errPath = (scratch / "stderr.txt").string();
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "QX_", 3) != 0 &&
            std::strncmp(*entry, "XDG_DATA_HOME=", 14) != 0) {
            env.emplace_back(*entry);
        }
    }
    // The user's data folder is the run's own unless the test names one.
    if (std::none_of(extraEnvironment.begin(), extraEnvironment.end(),
                     [](const std::string& e) { return e.starts_with("XDG_DATA_HOME="); })) {
        std::erase_if(env, [](const std::string& e) { return e.starts_with("XDG_DATA_HOME="); });
        env.push_back("XDG_DATA_HOME=" + (scratch / "data").string());
    }
    env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
    const std::string program = std::string(QX_BIN_DIR) + "/" + name;
    std::vector<std::string> argv = launcher;
    argv.push_back(program);
    argv.insert(argv.end(), words.begin(), words.end());

    std::vector<char*> argvPointers, envPointers;
    for (std::string& word : argv) {
        argvPointers.push_back(word.data());
    }
    argvPointers.push_back(nullptr);
    for (std::string& entry : env) {
        envPointers.push_back(entry.data());
    }
    envPointers.push_back(nullptr);

    ProgramResult result;
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            dup2(in, 0) < 0 || chdir(folder.c_str()) != 0) {
            _exit(127);
        }
        execvpe(argvPointers[0], argvPointers.data(), envPointers.data());
        _exit(127);
    }
    int status = 0;
    siginfo_t ended{};
    if (child < 0 || waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) != 0) {
        return result;
    }
    result.bytesRead = bytesReadBy(child);
    if (waitpid(child, &status, 0) != child) {
        return result;
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    auto slurp = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    return result;
}

// Runs a program of the build headless in folder, typing script (a key script, kept in
// scratch/keys.txt); its snapshots go into scratch/shots.
inline ProgramResult runHeadless(const std::string& name, const std::vector<std::string>& words,
                                 const std::string& script, const std::filesystem::path& folder,
                                 const std::filesystem::path& scratch,
                                 const std::vector<std::string>& launcher = {}) {
    const std::filesystem::path keys = scratch / "keys.txt";
    {
        std::ofstream out(keys, std::ios::binary | std::ios::trunc);
        out << script;
    }
    return runProgram(name, words, folder, scratch,
                      {"QX_VIDEO=headless", "QX_KEYS=" + keys.string(),
                       "QX_SHOTS=" + (scratch / "shots").string()},
                      launcher);
}

}  // namespace qx::test
