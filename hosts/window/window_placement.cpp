#include "hosts/window/window_placement.h"

#include <algorithm>

namespace qx {
namespace {

// A window placed with less than this much of it on a display is moved back to the
// centre: its title bar could not be reached.
constexpr int kMinimumVisible = 64;

int overlap(int start, int length, int otherStart, int otherLength) {
    return std::max(
        0, std::min(start + length, otherStart + otherLength) - std::max(start, otherStart));
}

}  // namespace

OpeningGeometry openingGeometry(const WindowSettings& settings,
                                const std::vector<PixelRect>& usableDisplays) {
    PixelRect primary = usableDisplays.empty() ? PixelRect{0, 0, 960, 720} : usableDisplays[0];
    OpeningGeometry geometry{defaultWindowSize({primary.width, primary.height}), std::nullopt};
    if (settings.size) {
        bool fits = std::any_of(usableDisplays.begin(), usableDisplays.end(),
                                [&](const PixelRect& display) {
                                    return settings.size->width <= display.width &&
                                           settings.size->height <= display.height;
                                });
        if (fits)
            geometry.size = {std::max(settings.size->width, 320),
                             std::max(settings.size->height, 240)};
    }
    if (settings.position) {
        const PixelPoint& at = *settings.position;
        bool reachable = std::any_of(
            usableDisplays.begin(), usableDisplays.end(), [&](const PixelRect& display) {
                return overlap(at.x, geometry.size.width, display.x, display.width) >=
                           kMinimumVisible &&
                       overlap(at.y, geometry.size.height, display.y, display.height) >=
                           kMinimumVisible;
            });
        if (reachable)
            geometry.position = at;
    }
    return geometry;
}

WindowPlacement::WindowPlacement(SDL_Window* window, const OpeningGeometry& opened)
    : window_(window), requested_(opened.position) {
    maximised_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
    openedMaximised_ = maximised_;
    if (maximised_) {
        // Already maximised (Windows maximises within SDL_CreateWindow): its own size is the
        // one it was made with, and its place the one asked for or else the centre, as SDL
        // places a window.
        windowedSize_ = opened.size;
        SDL_Rect bounds;
        if (opened.position) {
            windowedPosition_ = *opened.position;
        } else if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) ==
                   0) {
            windowedPosition_ = {bounds.x + (bounds.w - opened.size.width) / 2,
                                 bounds.y + (bounds.h - opened.size.height) / 2};
        }
    } else {
        noteWindowed();
    }
}

bool WindowPlacement::atOwnSize() const {
    return !fullscreen_ && !maximised_ && !minimised_;
}

bool WindowPlacement::showsOwnSizeNow() const {
    return atOwnSize() &&
           (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) == 0;
}

bool WindowPlacement::maximisedAt(PixelSize size) const {
    PixelSize now;
    SDL_GetWindowSize(window_, &now.width, &now.height);
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0 && size == now;
}

bool WindowPlacement::maximisedAt(PixelPoint position) const {
    PixelPoint now;
    SDL_GetWindowPosition(window_, &now.x, &now.y);
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0 && position == now;
}

void WindowPlacement::windowEvent(const SDL_WindowEvent& event, uint32_t millisecondsOpen) {
    // Events are taken in their order with the sizes and places they carry: SDL may have read
    // later ones already (the window's size and flags now are those of the last), so a size
    // given just before the window was maximised is still its own. Windows, though, reports a
    // maximised window's size and place before it reports it maximised: those are passed over
    // as the maximised window's, by SDL's word now.
    switch (event.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (atOwnSize() && !maximisedAt(PixelSize{event.data1, event.data2}))
                windowedSize_ = {event.data1, event.data2};
            return;
        case SDL_WINDOWEVENT_MOVED:
            if (std::optional<PixelPoint> asked =
                    windowMoved({event.data1, event.data2}, millisecondsOpen)) {
                windowedPosition_ = *asked;  // where it is being moved back to
            } else if (atOwnSize() && !maximisedAt(PixelPoint{event.data1, event.data2})) {
                windowedPosition_ = {event.data1, event.data2};
            }
            return;
        case SDL_WINDOWEVENT_MINIMIZED:
            minimised_ = true;
            return;
        case SDL_WINDOWEVENT_MAXIMIZED:
            minimised_ = false;
            if (!fullscreen_)
                maximised_ = true;
            return;
        case SDL_WINDOWEVENT_RESTORED:
            minimised_ = false;
            if (!fullscreen_)
                maximised_ = false;
            return;
        default:
            return;
    }
}

std::optional<PixelPoint> WindowPlacement::windowMoved(PixelPoint reported,
                                                       uint32_t millisecondsOpen) {
    constexpr uint32_t kSettlingMs = 2000;
    // Fullscreen and maximised places say nothing about the frame: the first move at the
    // window's own size does, soon after it opened or, for a window that opened maximised,
    // when it is first given its own size back.
    if (!atOwnSize() || maximisedAt(reported))
        return std::nullopt;
    if (movingBackTo_) {
        // The move back: a window manager that places a mapped window's own corner where it
        // is asked to (openbox) has it there now; one that offsets every move is asked once
        // more, by as much less.
        const PixelPoint asked = *movingBackTo_;
        movingBackTo_.reset();
        if (reported == asked)
            return std::nullopt;
        moveOffset_ = {reported.x - asked.x, reported.y - asked.y};
        SDL_SetWindowPosition(window_, asked.x - moveOffset_.x, asked.y - moveOffset_.y);
        return asked;
    }
    const std::optional<PixelPoint> asked = requested_;
    requested_.reset();
    if (!asked || reported == *asked || !(millisecondsOpen < kSettlingMs || openedMaximised_))
        return std::nullopt;
    // A window manager that puts a new window's frame where the window asked to be leaves
    // the window lower and to the right of it: the window is moved back to where it was
    // asked to open, so that it opens where it closed, run after run.
    movingBackTo_ = asked;
    SDL_SetWindowPosition(window_, asked->x, asked->y);
    return asked;
}

void WindowPlacement::noteWindowed() {
    SDL_GetWindowSize(window_, &windowedSize_.width, &windowedSize_.height);
    SDL_GetWindowPosition(window_, &windowedPosition_.x, &windowedPosition_.y);
}

PixelSize WindowPlacement::windowedSize() {
    if (showsOwnSizeNow())
        noteWindowed();
    return windowedSize_;
}

PixelPoint WindowPlacement::windowedPosition() {
    if (showsOwnSizeNow())
        noteWindowed();
    return windowedPosition_;
}

void WindowPlacement::setFullscreen(bool on) {
    if (on == fullscreen_)
        return;
    if (on) {
        if (showsOwnSizeNow())
            noteWindowed();
        fullscreen_ = true;
        coveringDisplay_ = !windowManagerRunning(window_);
        if (!coveringDisplay_) {
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
            return;
        }
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) != 0)
            return;
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
        SDL_RaiseWindow(window_);
        return;
    }
    fullscreen_ = false;
    if (!coveringDisplay_) {
        // The window manager gives the window its size and place back.
        SDL_SetWindowFullscreen(window_, 0);
        return;
    }
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowedSize_.width, windowedSize_.height);
    SDL_SetWindowPosition(window_, windowedPosition_.x - moveOffset_.x,
                          windowedPosition_.y - moveOffset_.y);
}

}  // namespace qx
