#include "hosts/window/window_host.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dos/escaped_text.h"
#include "dos/os/os_files.h"
#include "hosts/common/guides.h"
#include "hosts/common/help_text.h"
#include "hosts/common/host_os.h"
#include "hosts/common/screen_render.h"
#include "hosts/common/status_title.h"
#include "hosts/window/break_key.h"
#include "hosts/window/display_problem.h"
#include "hosts/window/display_scale.h"
#include "hosts/window/frame_log.h"
#include "hosts/window/frame_pacer.h"
#include "hosts/window/frame_schedule.h"
#include "hosts/window/guide_overlay.h"
#include "hosts/window/help_overlay.h"
#include "hosts/window/key_translation.h"
#include "hosts/window/picture_geometry.h"
#include "hosts/window/picture_renderer.h"
#include "hosts/window/screenshot.h"
#include "hosts/window/window_icon.h"
#include "hosts/window/window_placement.h"
#include "hosts/window/window_pointer.h"
#include "hosts/window/window_settings.h"
#include "pc/bios_palettes.h"
#include "pc/clock.h"
#include "pc/cp437.h"
#include "pc/machine.h"

namespace qx {
namespace {

// The longest single block in the event wait; a safety net only, since every wake that
// matters (a key, a due frame, the deadline) ends the wait by itself.
constexpr int kMaxWaitMs = 250;

// The frames the end of a run waits at most for its last picture to be shown.
constexpr int kMostFramesToShowTheEnd = 100;

// Ctrl+C or Ctrl+Break in the console the program was started from, closing that console,
// and the system's own Ctrl+Break key end the run as closing the window does. Called on the
// console's own thread, or in SDL's message handling; SDL's event queue may be filled from
// any thread.

void pushQuitEvent() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

class WindowHost : public Host, private PacedDisplay {
  public:
    // The window is shown as settings ask (already with its opening size and place);
    // settingsFile and its path are where the window's state is remembered at the end.
    WindowHost(SDL_Window* window, SDL_Renderer* renderer, std::string title,
               const WindowSettings& settings, const OpeningGeometry& opened, Overrides overrides,
               SettingsFile settingsFile, std::optional<std::filesystem::path> settingsPath)
        : window_(window),
          renderer_(renderer),
          title_(std::move(title)),
          scaling_(settings.scaling),
          aspect_(settings.aspect),
          guides_(settings.guides),
          overrides_(overrides),
          settingsFile_(std::move(settingsFile)),
          settingsPath_(std::move(settingsPath)),
          placement_(window, opened) {
        placement_.setFullscreen(settings.fullscreen);
    }

    ~WindowHost() override {
        pictureRenderer_.forgetTextures();
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    uint64_t nowNs() override { return pacer_.nowNs(realNs()); }

    void runUntil(Machine& machine, uint64_t deadlineNs, bool stopOnInput) override {
        pacer_.runUntil(*this, machine, deadlineNs, stopOnInput);
    }

    // The title tells what the program works on; the guides follow the editor's cursor.
    void statusChanged(const ProgramStatus& status) override {
        status_ = status;
        showTitle();
        if (guides_ != GuideMode::Off)
            pacer_.repaint();
    }

    void showTitle() {
        helpHinted_ = realNs() < kHelpHintNs;
        std::string title = hostTitle(status_, title_, pointer_.overPlayField(),
                                      (SDL_GetModState() & KMOD_CAPS) != 0, helpHinted_);
        if (title != shownTitle_) {
            shownTitle_ = std::move(title);
            SDL_SetWindowTitle(window_, shownTitle_.c_str());
        }
    }

    // Clicks and drags become keys once the program has read the keys before them.
    void keyboardTested(Machine& machine) override { pointer_.feed(status_, machine.keyboard); }

    void userMessage(std::string_view cp437Line, bool isError) override {
        Host::userMessage(cp437Line, isError);
        if (consoleAttached())
            return;
        if (!messages_.empty())
            messages_ += '\n';
        messages_ += cp437ToUtf8(cp437Line);
        messagesHaveError_ = messagesHaveError_ || isError;
    }

    void programEnded(Machine& machine, int exitCode) override {
        (void)exitCode;
        rememberSettings();
        // The program's last change shows at the next frame, as on the display: a fade's
        // last step gets its frame like every other. A host that is behind catches up
        // first, a frame a wait.
        for (int frames = 0; frames < kMostFramesToShowTheEnd && !pacer_.lastChangeShown(machine);
             ++frames) {
            runUntil(machine, frameStartNs(frameAt(nowNs()) + 1), false);
        }
        if (!messages_.empty()) {
            presentReadableEndScreen(machine);
            Uint32 flags = messagesHaveError_ ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
            SDL_ShowSimpleMessageBox(flags, title_.c_str(), messages_.c_str(), window_);
            messages_.clear();
        }
        SDL_HideWindow(window_);
    }

  private:
    // A program that ends with every colour register black (qxsetup without its setup file
    // reports the error before its screen fades in) would leave its last lines unseen
    // behind the message box. The program is over, so the window shows that screen in the
    // colours its mode starts with, as the terminal prints the lines in its own.
    void presentReadableEndScreen(const Machine& machine) {
        const Palette black{};
        if (machine.adapter.dac != black)
            return;
        Adapter shown = machine.adapter;
        shown.dac = shown.mode == kGraphicsMode ? defaultGraphicsPalette() : defaultTextPalette();
        const uint64_t frame = frameAt(nowNs());
        drawPicture(shown, frame, visibleBlinkPhase(shown, blinkPhaseAt(frame)));
    }

    uint64_t realNs() override {
        auto elapsed = std::chrono::steady_clock::now() - start_;
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
    }

    bool present(const Machine& machine, uint64_t frame, BlinkPhase phase) override {
        return drawPicture(machine.adapter, frame, phase);
    }

    bool drawPicture(const Adapter& adapter, uint64_t frame, BlinkPhase phase) {
        const uint64_t startNs = realNs();
        if (!pictureRenderer_.draw(adapter, phase, scaling_, aspect_))
            return false;
        if (adapter.mode == kGraphicsMode) {
            const PixelRect& picture = pictureRenderer_.pictureRect();
            drawGuideOverlay(renderer_, picture,
                             guideRects(status_, picture.width, picture.height, guides_,
                                        pointer_.overPlayField()));
        }
        if (helpShown_)
            drawHelpOverlay(
                renderer_, pictureRenderer_.pictureRect(),
                helpLines(status_.programName.empty() ? title_ : status_.programName, kHelpKey));
        if (helpHinted_ && realNs() >= kHelpHintNs)
            showTitle();
        SDL_RenderPresent(renderer_);
        if (frameLog_)
            frameLog_->record(frame, startNs, realNs() - startNs, adapter);
        return true;
    }

    void dropped(const Machine& machine, uint64_t frame) override {
        if (frameLog_)
            frameLog_->recordDropped(frame, realNs(), machine.adapter);
    }

    void takeEvents(Machine& machine) override {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            handleEvent(machine, event);
        }
    }

    void waitForEvents(Machine& machine, uint64_t nowNs, uint64_t wakeNs) override {
        WaitPlan plan = planWait(nowNs, wakeNs, kMaxWaitMs);
        SDL_Event event;
        if (plan.blockMs > 0) {
            if (SDL_WaitEventTimeout(&event, plan.blockMs))
                handleEvent(machine, event);
        } else if (plan.sleepNs > 0) {
            std::this_thread::sleep_for(std::chrono::nanoseconds(plan.sleepNs));
        }
    }

    void handleEvent(Machine& machine, const SDL_Event& event) {
        const std::optional<PcPixel> pointerBefore = pointer_.overPlayField();
        const bool fromTheMouse =
            pointer_.handle(event, window_, renderer_, pictureRenderer_.pictureRect(),
                            machine.adapter.mode == kGraphicsMode);
        if (pointer_.overPlayField() != pointerBefore) {
            showTitle();
            if (guides_ != GuideMode::Off)
                pacer_.repaint();
        }
        if (fromTheMouse)
            return;
        switch (event.type) {
            case SDL_QUIT:
                machine.breakRequested = true;
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    machine.breakRequested = true;
                } else {
                    followDisplayScale(window_, event.window, displayScale_);
                    placement_.windowEvent(event.window, SDL_GetTicks() - openedTicks_);
                    pacer_.repaint();
                }
                break;
            case SDL_RENDER_DEVICE_RESET:
                pictureRenderer_.forgetTextures();
                pacer_.repaint();
                break;
            case SDL_RENDER_TARGETS_RESET:
                pacer_.repaint();
                break;
            case SDL_KEYDOWN:
                handleKeyDown(machine, event.key.keysym, event.key.repeat != 0);
                // Caps Lock may have changed what the title says.
                showTitle();
                break;
            case SDL_KEYUP:
                swallowText_ = false;
                break;
            case SDL_TEXTINPUT:
                if (swallowText_) {
                    swallowText_ = false;
                } else {
                    for (uint8_t character : translateTextInput(event.text.text)) {
                        pointer_.typeCharacter(character, machine.keyboard);
                    }
                }
                break;
            default:
                break;
        }
    }

    void handleKeyDown(Machine& machine, const SDL_Keysym& keysym, bool repeat) {
        KeyAction action = translateKeyDown(keysym.sym, keysym.scancode, keysym.mod);
        swallowText_ = action.swallowsText();
        // A held key types again, as on a PC; a held command acts once.
        if (repeat && action.kind != KeyAction::Kind::Characters)
            return;
        switch (action.kind) {
            case KeyAction::Kind::Characters:
                for (uint8_t character : action.characters) {
                    pointer_.typeCharacter(character, machine.keyboard);
                }
                break;
            case KeyAction::Kind::Break:
                machine.breakRequested = true;
                break;
            case KeyAction::Kind::ToggleFullscreen:
                toggleFullscreen();
                break;
            case KeyAction::Kind::Screenshot:
                takeScreenshot(machine);
                break;
            case KeyAction::Kind::ToggleGuides:
                toggleGuides();
                break;
            case KeyAction::Kind::ToggleHelp:
                helpShown_ = !helpShown_;
                pacer_.repaint();
                break;
            case KeyAction::Kind::FromTextInput:
            case KeyAction::Kind::Ignored:
                break;
        }
    }

    void toggleFullscreen() {
        placement_.setFullscreen(!placement_.fullscreen());
        fullscreenToggled_ = true;
        pacer_.repaint();
    }

    // Off, or back to the guides last shown (with or without the grid).
    void toggleGuides() {
        if (guides_ == GuideMode::Off) {
            guides_ = guidesWhenOn_;
        } else {
            guidesWhenOn_ = guides_;
            guides_ = GuideMode::Off;
        }
        guidesToggled_ = true;
        pacer_.repaint();
    }

    // Writes the window's state into the settings file, when it changed. A fullscreen
    // that QX_FULLSCREEN asked for is this run's only, unless the person changed it.
    void rememberSettings() {
        if (!settingsPath_ || settingsFile_.leftAlone())
            return;
        WindowSettings remembered = settingsFile_.settings();
        if (!overrides_.fullscreen || fullscreenToggled_)
            remembered.fullscreen = placement_.fullscreen();
        remembered.maximised = placement_.maximised();
        if (!overrides_.guides || guidesToggled_)
            remembered.guides = guides_;
        remembered.size = placement_.windowedSize();
        remembered.position = placement_.windowedPosition();
        std::string text = settingsFile_.withRemembered(remembered);
        if (text == settingsFile_.withRemembered(settingsFile_.settings()) &&
            std::filesystem::exists(*settingsPath_))
            return;
        std::string error;
        if (!saveSettingsFile(*settingsPath_, text, error))
            std::fprintf(stderr, "Window settings not saved: %s\n", error.c_str());
    }

    void takeScreenshot(const Machine& machine) {
        RgbImage image;
        renderScreen(machine.adapter, pacer_.presentedPhase(), image);
        std::string error;
        if (auto path = saveScreenshot(machine.currentDirectory, image, error)) {
            std::fprintf(stderr, "Screenshot saved as %s\n", escapedPath(path->filename()).c_str());
        } else {
            std::fprintf(stderr, "Screenshot not saved: %s\n", error.c_str());
        }
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    std::string title_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    FramePacer pacer_;
    std::unique_ptr<FrameLog> frameLog_ = FrameLog::fromEnvironment();

    Scaling scaling_;
    Aspect aspect_;
    GuideMode guides_;
    WindowPointer pointer_;
    // The help over the picture (Ctrl+/), and whether the title names its key yet.
    bool helpShown_ = false;
    bool helpHinted_ = true;
    GuideMode guidesWhenOn_ = guides_ == GuideMode::WithGrid ? GuideMode::WithGrid : GuideMode::On;
    bool guidesToggled_ = false;
    ProgramStatus status_;
    std::string shownTitle_;
    Overrides overrides_;
    SettingsFile settingsFile_;
    std::optional<std::filesystem::path> settingsPath_;
    WindowPlacement placement_;
    double displayScale_ = displayScale(SDL_GetWindowDisplayIndex(window_));
    uint32_t openedTicks_ = SDL_GetTicks();
    bool fullscreenToggled_ = false;
    PictureRenderer pictureRenderer_{renderer_};

    // Set by a key press that stands for itself, so that the text input event the same
    // press may bring does not type a second character.
    bool swallowText_ = false;

    std::string messages_;
    bool messagesHaveError_ = false;
};

// Starts SDL's video on a real display. SDL falls back to drivers that draw nowhere
// ("offscreen", "dummy") when there is no display; a window there could never be seen
// or typed into, so those count as no display.
// Why the last window could not be opened.
std::string& lastOpenProblem() {
    static std::string problem;
    return problem;
}

bool initVideo() {
#if !defined(_WIN32) && !defined(__APPLE__)
    // Without either variable there is no desktop session to open a window in; asking
    // SDL anyway only makes its Wayland library complain on stderr.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return false;
#endif
    // The programs have a main of their own, not SDL's.
    SDL_SetMainReady();
    // SDL's software renderer, drawing into shared memory of the window system, unless
    // SDL_RENDER_DRIVER or SDL_FRAMEBUFFER_ACCELERATION ask otherwise: it opens the
    // window in a third of the time the GL renderer takes and with a fifth of the memory
    // (no GL driver is loaded), and draws the picture, scaled on the processor, as fast
    // (the window benchmark measures both).
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    prepareDisplayScaling();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        lastOpenProblem() = displayProblem(SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string_view name = driver ? driver : "";
    if (name.empty() || name == "offscreen" || name == "dummy" || SDL_GetNumVideoDisplays() < 1) {
        lastOpenProblem() = displayProblem("SDL finds no screen to show a window on");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

std::vector<PixelRect> usableDisplays() {
    std::vector<PixelRect> displays;
    for (int index = 0; index < SDL_GetNumVideoDisplays(); ++index) {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(index, &usable) == 0)
            displays.push_back({usable.x, usable.y, usable.w, usable.h});
    }
    return displays;
}

void printWarnings(std::string_view programName, const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) {
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(programName.size()), programName.data(),
                     warning.c_str());
    }
}

}  // namespace

bool windowDisplayAvailable() {
    if (!initVideo())
        return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

std::string windowOpenProblem() {
    return lastOpenProblem();
}

std::unique_ptr<Host> makeWindowHost(std::string_view programName) {
    if (!initVideo())
        return nullptr;
    std::string title(programName);
    std::optional<std::filesystem::path> settingsPath = windowSettingsPath();
    SettingsFile settingsFile = settingsPath ? loadSettingsFile(*settingsPath) : SettingsFile();
    WindowSettings settings = settingsFile.settings();
    std::vector<std::string> warnings;
    Overrides overrides = applyEnvironment(settings, warnings);
    printWarnings(programName, warnings);

    const double scale = displayScale(0);
    OpeningGeometry opening = scaledOpeningGeometry(settings, usableDisplays(), scale);
    int x = opening.position ? opening.position->x : static_cast<int>(SDL_WINDOWPOS_CENTERED);
    int y = opening.position ? opening.position->y : static_cast<int>(SDL_WINDOWPOS_CENTERED);
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), x, y, opening.size.width, opening.size.height,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                             (settings.maximised ? SDL_WINDOW_MAXIMIZED : 0));
    if (!window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    setProgramIcon(window, programName);
    SDL_SetWindowMinimumSize(window, 320, 240);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    SDL_StartTextInput();
    releaseOwnConsole();
    onConsoleBreak(pushQuitEvent);
    watchBreakKey(pushQuitEvent);
    return std::make_unique<WindowHost>(window, renderer, std::move(title), settings, opening,
                                        overrides, std::move(settingsFile),
                                        std::move(settingsPath));
}

void showErrorBox(std::string_view title, std::string_view text) {
    const std::string titleText(title);
    const std::string messageText(text);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, titleText.c_str(), messageText.c_str(), nullptr);
}

}  // namespace qx
