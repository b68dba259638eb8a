// The programs' start in a browser: every program runs on the page's web host, in the
// folder the page prepared, and tells the page how it ended.
#include <emscripten.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "dos/run_program.h"
#include "hosts/program_main.h"
#include "hosts/web/dom_keys.h"
#include "hosts/web/web_host.h"
#include "pc/cp437.h"
#include "pc/machine.h"

EM_JS(void, qxProgramExited, (int code), { Module.qxPage.exited(code); });

namespace qx {

int programMain(std::string_view programName, const std::vector<std::string>& words,
                const ProgramBody& body) {
    std::error_code code;
    std::filesystem::path currentDirectory = std::filesystem::current_path(code);
    if (code) {
        std::cerr << programName << ": no current directory: " << code.message() << "\n";
        return kNotStartedExitCode;
    }
    // DOS hands a program one command line: the words in code page 437, joined with
    // blanks and split again as DOS splits it.
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty())
            line.push_back(' ');
        line += utf8ToCp437(word);
    }
    WebHost host(programName);
    int exitCode = runOnHost(host, splitCommandLine(line), currentDirectory, body);
    qxProgramExited(exitCode);
    return exitCode;
}

}  // namespace qx

// What the page calls while a program runs.
extern "C" {

EMSCRIPTEN_KEEPALIVE void qx_key_down(const char* code, const char* key, unsigned modifiers) {
    const qx::DomKeyInput input = qx::domKeyInput(code, key, modifiers);
    qx::WebHost::capsLock((modifiers & qx::kDomCapsLock) != 0);
    if (input.isBreak)
        qx::WebHost::requestBreak();
    else if (input.togglesGuides)
        qx::WebHost::toggleGuides();
    else if (input.togglesFullscreen)
        qx::WebHost::toggleFullscreen();
    else if (input.togglesHelp)
        qx::WebHost::toggleHelp();
    else
        qx::WebHost::typeCharacters(input.characters);
}

EMSCRIPTEN_KEEPALIVE void qx_break() {
    qx::WebHost::requestBreak();
}
}
