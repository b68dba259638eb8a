#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "hosts/common/guides.h"
#include "hosts/common/help_text.h"
#include "hosts/common/status_title.h"
#include "hosts/web/web_pointer.h"
#include "hosts/window/frame_schedule.h"
#include "pc/clock.h"
#include "pc/cp437.h"
#include "pc/machine.h"

// The page's side (hosts/web/page/qxtools.js), reached through the module's object.
// qxWait suspends the program until the deadline (ms from now; a negative value: until
// input only) or until the page passes on input.
// clang-format off
EM_ASYNC_JS(void, qxWait, (double ms), {
    await new Promise((resolve) => {
        let timer = null;
        const done = () => {
            if (timer !== null)
                clearTimeout(timer);
            Module.qxWake = null;
            resolve();
        };
        Module.qxWake = done;
        if (ms >= 0)
            timer = setTimeout(done, ms);
    });
});
EM_JS(void, qxPresent, (const uint8_t* rgba, int width, int height, double frame, int dacSum), {
    Module.qxPage.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, frame,
                          dacSum);
});
EM_JS(void, qxHostStarted, (), { Module.qxPage.started(); });
EM_JS(void, qxShowMessage, (const char* utf8, int isError), {
    Module.qxPage.message(UTF8ToString(utf8), isError != 0);
});
EM_JS(void, qxShowStatus, (const char* title, int editing), {
    Module.qxPage.status(UTF8ToString(title), editing != 0);
});
EM_JS(void, qxToggleGuides, (), { Module.qxPage.toggleGuides(); });
EM_JS(void, qxToggleFullscreen, (), { Module.qxPage.toggleFullscreen(); });
EM_JS(void, qxToggleHelp, (const char* lines), {
    if (typeof QxHelp !== "undefined")
        QxHelp.toggle(UTF8ToString(lines).split("\n"));
});
// clang-format on

namespace qx {
namespace {

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
// A keyboard poll asks for this little time; it sleeps until something happens instead.
constexpr uint64_t kKeyboardPollNs = 2'000'000;

// Input the page passed on and the program has not taken yet: characters, or a break, or
// the pointer (its kind as qx_pointer takes it, and its PC pixel).
struct PendingInput {
    bool isBreak = false;
    uint8_t character = 0;
    int pointer = -1;
    int x = 0;
    int y = 0;
};
std::deque<PendingInput> gPending;

// The program's last description of itself, for the guides the page draws.
ProgramStatus gStatus;
std::vector<int32_t> gGuideRects;
// Caps Lock is on: upper-case letters count for nothing where a direction is awaited.
bool gCapsLock = false;
// The name the program runs under, until it names itself in its status.
std::string gProgramName;

// The page's status line: the program's last status with what the page adds to it (the
// pointer, Caps Lock, and in the program's first seconds the help key).
void showStatusTitle() {
    const bool helpHinted = emscripten_get_now() * 1e6 < static_cast<double>(kHelpHintNs);
    const std::string title =
        hostTitle(gStatus, gProgramName, webPointer().overPlayField(), gCapsLock, helpHinted);
    qxShowStatus(title.c_str(), gStatus.isEditing);
}

void wakeProgram() {
    EM_ASM({
        if (Module.qxWake)
            Module.qxWake();
    });
}

}  // namespace

WebHost::WebHost(std::string_view programName) {
    gProgramName = programName;
    gPending.clear();
    gStatus = ProgramStatus{};
    qxHostStarted();
}

WebHost::~WebHost() {
    gPending.clear();
}

uint64_t WebHost::realNs() const {
    return static_cast<uint64_t>(emscripten_get_now() * 1e6);
}

uint64_t WebHost::nowNs() {
    const uint64_t real = realNs();
    return real - std::min(lagNs_, real);
}

void WebHost::typeCharacters(const std::vector<uint8_t>& characters) {
    for (uint8_t c : characters)
        gPending.push_back({false, c});
    if (!characters.empty())
        wakeProgram();
}

void WebHost::requestBreak() {
    gPending.push_back({true, 0});
    wakeProgram();
}

void WebHost::pointerInput(int kind, int x, int y) {
    gPending.push_back({false, 0, kind, x, y});
    wakeProgram();
}

void WebHost::takePendingInput(Machine& machine) {
    PointerEditing& pointer = webPointer();
    const std::optional<PcPixel> pointerBefore = pointer.overPlayField();
    while (!gPending.empty()) {
        PendingInput input = gPending.front();
        gPending.pop_front();
        if (input.isBreak) {
            machine.breakRequested = true;
        } else if (input.pointer == 0) {
            pointer.press({input.x, input.y});
        } else if (input.pointer == 1) {
            pointer.move({input.x, input.y});
        } else if (input.pointer == 2) {
            pointer.release();
        } else if (input.pointer == 3) {
            pointer.leave();
        } else if (pointer.hasEvents()) {
            // Keys typed after a click go after the click's keys.
            pointer.typeCharacter(input.character);
        } else {
            machine.keyboard.pushCharacter(input.character);
        }
    }
    // The status names the pointer's cell while it is over the play field.
    if (pointer.overPlayField() != pointerBefore)
        statusChanged(gStatus);
}

// Clicks and drags become keys once the program has read the keys before them.
void WebHost::keyboardTested(Machine& machine) {
    webPointer().feed(gStatus, machine.keyboard);
}

void WebHost::runUntil(Machine& machine, uint64_t deadlineNs, bool stopOnInput) {
    const uint64_t askedNs = nowNs();
    // A keyboard poll sleeps until input or the next frame that shows something new
    // rather than for its moment: an idle program then costs nothing.
    const bool keyboardPoll =
        stopOnInput && deadlineNs > askedNs && deadlineNs - askedNs <= kKeyboardPollNs;
    bool slept = false;
    for (;;) {
        // Deadlines are kept on the page's clock. The page wakes the program a little late
        // at times (its timers, its drawing): on the program's clock such a wait ends at
        // its deadline, and the next one is that much shorter. So a fade's steps keep to
        // the frames and a late wake never costs a step a frame of its own.
        const uint64_t real = realNs();
        const bool due = real >= deadlineNs && (slept || !keyboardPoll);
        const bool deadlineMet = due && !keyboardPoll;
        const uint64_t programNow = real - std::min(lagNs_, real);
        presentIfDue(machine, frameAt(deadlineMet ? std::max(askedNs, deadlineNs) : programNow));
        takePendingInput(machine);
        if (deadlineMet) {
            // Measured after the drawing, which the program is not charged for either.
            const uint64_t end = std::max(askedNs, deadlineNs);
            const uint64_t afterDrawing = realNs();
            lagNs_ = afterDrawing > end ? afterDrawing - end : 0;
        } else if (due) {
            // A keyboard poll slept as long as the world made it: level with the page again.
            lagNs_ = 0;
        }
        if (due || (stopOnInput && (!machine.keyboard.empty() || machine.breakRequested)))
            return;
        uint64_t wakeNs = nextFrameWanted(machine);
        if (!keyboardPoll)
            wakeNs = std::min(wakeNs, deadlineNs);
        const uint64_t now = realNs();
        if (wakeNs == kNever)
            qxWait(-1);
        else
            // Whole milliseconds, rounded up: the page's timers drop the fraction, and a
            // timer that fires before the deadline costs a second one, which the browser
            // makes wait at least 4 ms.
            qxWait(wakeNs > now ? std::ceil(static_cast<double>(wakeNs - now) / 1e6) : 0);
        slept = true;
    }
}

void WebHost::presentIfDue(const Machine& machine, uint64_t frame) {
    if (lastFrame_ && *lastFrame_ == frame)
        return;
    lastFrame_ = frame;
    BlinkPhase phase = visibleBlinkPhase(machine.adapter, blinkPhaseAt(frame));
    if (presentedOnce_ && presentedChange_ == machine.adapter.changeCount &&
        presentedPhase_.cursorOn == phase.cursorOn && presentedPhase_.textOn == phase.textOn) {
        return;
    }
    present(machine, frame);
}

uint64_t WebHost::nextFrameWanted(const Machine& machine) const {
    uint64_t frame = lastFrame_ ? *lastFrame_ : 0;
    if (!presentedOnce_ || presentedChange_ != machine.adapter.changeCount)
        return frameStartNs(frame + 1);
    if (screenBlinks(machine.adapter))
        return frameStartNs(nextBlinkFrame(machine.adapter, frame));
    return kNever;
}

void WebHost::present(const Machine& machine, uint64_t frame) {
    present(machine, visibleBlinkPhase(machine.adapter, blinkPhaseAt(frame)));
}

void WebHost::present(const Machine& machine, BlinkPhase phase) {
    present(machine, phase, lastFrame_ ? *lastFrame_ : 0);
}

void WebHost::present(const Machine& machine, BlinkPhase phase, uint64_t frame) {
    renderScreen(machine.adapter, phase, rgb_);
    const size_t pixels = static_cast<size_t>(rgb_.width) * static_cast<size_t>(rgb_.height);
    rgba_.resize(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        rgba_[i * 4] = rgb_.pixels[i * 3];
        rgba_[i * 4 + 1] = rgb_.pixels[i * 3 + 1];
        rgba_[i * 4 + 2] = rgb_.pixels[i * 3 + 2];
        rgba_[i * 4 + 3] = 255;
    }
    // The colour registers' sum goes with it: a fade moves it one way at every step.
    int dacSum = 0;
    for (const DacColor& color : machine.adapter.dac)
        dacSum += color.red + color.green + color.blue;
    qxPresent(rgba_.data(), rgb_.width, rgb_.height, static_cast<double>(frame), dacSum);
    presentedChange_ = machine.adapter.changeCount;
    presentedPhase_ = phase;
    presentedOnce_ = true;
}

void WebHost::statusChanged(const ProgramStatus& status) {
    gStatus = status;
    showStatusTitle();
}

void WebHost::capsLock(bool on) {
    if (gCapsLock == on)
        return;
    gCapsLock = on;
    if (gStatus.awaitingDirection)
        showStatusTitle();
}

void WebHost::toggleGuides() {
    qxToggleGuides();
}

void WebHost::toggleFullscreen() {
    qxToggleFullscreen();
}

void WebHost::toggleHelp() {
    std::string text;
    for (const std::string& line : helpLines(gStatus.programName, kHelpKey)) {
        text += line;
        text += '\n';
    }
    text.pop_back();
    qxToggleHelp(text.c_str());
}

void WebHost::userMessage(std::string_view cp437Line, bool isError) {
    Host::userMessage(cp437Line, isError);
    std::string line = cp437ToUtf8(cp437Line);
    qxShowMessage(line.c_str(), isError);
}

void WebHost::programEnded(Machine& machine, int exitCode) {
    (void)exitCode;
    // The program's last change shows at the next frame, as on the display.
    if (!presentedOnce_ || presentedChange_ != machine.adapter.changeCount)
        runUntil(machine, frameStartNs(frameAt(nowNs()) + 1), false);
    // Nothing blinks once the program has ended: its last screen stays as a still
    // picture, the cursor and blinking text shown.
    const BlinkPhase still{true, true};
    if (presentedPhase_.cursorOn != still.cursorOn || presentedPhase_.textOn != still.textOn)
        present(machine, still);
}

}  // namespace qx

extern "C" {

// The guides over the editor's picture shown as width x height device pixels, in the mode
// the page names (0 off, 1 on, 2 with the grid): how many rectangles, each of 8 numbers
// (x, y, width, height, red, green, blue, alpha) at qx_guide_rects_data().
EMSCRIPTEN_KEEPALIVE int qx_guide_rects(int width, int height, int mode) {
    const qx::GuideMode guideMode = mode == 2   ? qx::GuideMode::WithGrid
                                    : mode == 1 ? qx::GuideMode::On
                                                : qx::GuideMode::Off;
    const std::vector<qx::GuideRect> rects =
        qx::guideRects(qx::gStatus, width, height, guideMode, qx::webPointer().overPlayField());
    qx::gGuideRects.clear();
    for (const qx::GuideRect& rect : rects) {
        qx::gGuideRects.insert(qx::gGuideRects.end(),
                               {rect.x, rect.y, rect.width, rect.height, rect.color.r, rect.color.g,
                                rect.color.b, rect.alpha});
    }
    return static_cast<int>(rects.size());
}

EMSCRIPTEN_KEEPALIVE const int32_t* qx_guide_rects_data() {
    return qx::gGuideRects.data();
}
}
