#include "platform/desktop/DisplayWindowSDL.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <iterator>

#include "base/Logger.h"
#include "platform/desktop/Signals.h"

void ApplyWindowEvent(WindowInputState& state, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      state.quit = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) state.quit = true;
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) state.resized = true;
      break;
    case SDL_KEYDOWN: {
      if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
        state.escapePressed = true;
        break;
      }
      Key key;
      switch (event.key.keysym.sym) {
        case SDLK_SPACE: key = Key::Space; break;
        case SDLK_LEFT: key = Key::Left; break;
        case SDLK_RIGHT: key = Key::Right; break;
        case SDLK_PAGEUP: key = Key::PageUp; break;
        case SDLK_PAGEDOWN: key = Key::PageDown; break;
        case SDLK_HOME: key = Key::Home; break;
        case SDLK_q: key = Key::Q; break;
        case SDLK_f: key = Key::F; break;
        case SDLK_r: key = Key::R; break;
        case SDLK_F12: key = Key::F12; break;
        case SDLK_p: key = Key::P; break;
        case SDLK_m: key = Key::M; break;
        case SDLK_o: key = Key::O; break;
        case SDLK_9: key = Key::Digit9; break;
        case SDLK_0: key = Key::Digit0; break;
        case SDLK_QUESTION: key = Key::Question; break;
        case SDLK_F1: key = Key::F1; break;
        case SDLK_SLASH:  // "?" is Shift+/ on the common layouts
          if (!(event.key.keysym.mod & KMOD_SHIFT)) return;
          key = Key::Question;
          break;
        default: return;
      }
      // Holding a seek or volume key keeps going; a held toggle must not flicker.
      if (event.key.repeat && key != Key::Left && key != Key::Right && key != Key::Digit9 && key != Key::Digit0)
        break;
      if (state.keyCount == int(std::size(state.keys))) break;
      state.keys[state.keyCount++] = {key, (event.key.keysym.mod & KMOD_SHIFT) != 0};
      break;
    }
    default:
      break;
  }
}

namespace {

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

}  // namespace

bool DisplayAvailable() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("SDL_VIDEODRIVER"); }

namespace {

// The display servers the environment names, for messages: "DISPLAY=:1", ...
std::string DisplayNames() {
  std::string names;
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (IsSet(variable)) names += (names.empty() ? "" : " or ") + std::string(variable) + "=" + std::getenv(variable);
  return names.empty() ? "no DISPLAY or WAYLAND_DISPLAY" : names;
}

// Why SDL's video did not start, in the user's terms. A driver that is "not
// available" could not reach its display server: with the server named, it
// did not answer; with none named, there was none to reach.
std::string VideoStartFailure(const std::string& sdlError) {
  if (sdlError.find("not available") == std::string::npos) return "cannot start SDL video: " + sdlError;
  if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY"))
    return "SDL_VIDEODRIVER=" + std::string(std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "") +
           " needs a display server, and neither DISPLAY nor WAYLAND_DISPLAY is set (SDL: " + sdlError + ")";
  return "the display server did not answer at " + DisplayNames() + " (SDL: " + sdlError + ")";
}

}  // namespace

namespace {

void SetContextAttributes() {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // Depth lives in the render target; the window needs none.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

// Creates the fullscreen window on a display: at the render size with a
// display mode change when the display has that exact mode, else covering
// the desktop.
SDL_Window* CreateFullscreenWindow(int width, int height, int display) {
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS;
  SDL_DisplayMode wanted = {};
  wanted.w = width;
  wanted.h = height;
  SDL_DisplayMode closest = {};
  if (SDL_GetClosestDisplayMode(display, &wanted, &closest) && closest.w == width && closest.h == height) {
    SDL_Window* window = SDL_CreateWindow("demoplayer", SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                          SDL_WINDOWPOS_CENTERED_DISPLAY(display), width, height,
                                          flags | SDL_WINDOW_FULLSCREEN);
    if (window && SDL_SetWindowDisplayMode(window, &closest) == 0) return window;
    if (window) SDL_DestroyWindow(window);
  }
  SDL_DisplayMode desktop = {};
  SDL_Rect bounds = {};
  SDL_GetDisplayBounds(display, &bounds);
  if (SDL_GetDesktopDisplayMode(display, &desktop) != 0) {
    desktop.w = width;
    desktop.h = height;
  }
  Log(Warning, LOG_LOCATION("DisplayWindowSDL::Create"),
      "The display cannot switch to %dx%d; showing the picture scaled to %dx%d", width, height, desktop.w,
      desktop.h);
  // Made at the desktop's size and corner: without a window manager nothing
  // would resize or move a window of the render size to cover the screen.
  return SDL_CreateWindow("demoplayer", bounds.x, bounds.y, desktop.w, desktop.h, flags | SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace

std::unique_ptr<DisplayWindowSDL> DisplayWindowSDL::Create(const WindowOptions& options,
                                                           std::string& error) {
  if (options.renderWidth <= 0 || options.renderHeight <= 0) {
    error = "invalid render size " + std::to_string(options.renderWidth) + "x" +
            std::to_string(options.renderHeight);
    return nullptr;
  }
  // Our own handlers turn SIGINT/SIGTERM into a quit request; SDL's would
  // only queue an SDL_QUIT behind other events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (options.offscreen) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  } else if (!DisplayAvailable()) {
    error = "no display to show the window on";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = VideoStartFailure(SDL_GetError());
    return nullptr;
  }
  // With no display server answering, SDL falls back to its invisible
  // off-screen driver; a window nobody sees is a failure unless that driver
  // was asked for.
  if (!options.offscreen && !IsSet("SDL_VIDEODRIVER") && std::string(SDL_GetCurrentVideoDriver()) == "offscreen") {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    error = "no display server answered at " + DisplayNames();
    return nullptr;
  }
  // The GL library and its driver stay loaded until the process ends: the
  // driver is never torn down and re-initialised between windows, and what it
  // keeps for itself stays reachable.
  static const bool glLibraryKept = SDL_GL_LoadLibrary(nullptr) == 0;
  (void)glLibraryKept;
  std::unique_ptr<DisplayWindowSDL> window(new DisplayWindowSDL());  // releases the window on failure
  SetContextAttributes();

  const bool fullscreen = !options.windowed && !options.offscreen;
  if (fullscreen && (options.display < 0 || options.display >= SDL_GetNumVideoDisplays())) {
    const int displays = SDL_GetNumVideoDisplays();
    error = "there is no display " + std::to_string(options.display) +
            (displays == 1 ? std::string(" (one display: --display 0)")
                           : " (" + std::to_string(displays) + " displays: --display 0 to " +
                                 std::to_string(displays - 1) + ")");
    return nullptr;
  }
  window->windowedWidth = options.windowWidth > 0 ? options.windowWidth : options.renderWidth;
  window->windowedHeight = options.windowHeight > 0 ? options.windowHeight : options.renderHeight;
  if (fullscreen) {
    window->window = CreateFullscreenWindow(options.renderWidth, options.renderHeight, options.display);
  } else {
    window->window = SDL_CreateWindow("demoplayer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       window->windowedWidth, window->windowedHeight,
                                       SDL_WINDOW_OPENGL | (options.offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE));
  }
  if (!window->window) {
    error = std::string("cannot create the window: ") + SDL_GetError();
    return nullptr;
  }
  window->context = SDL_GL_CreateContext(window->window);
  if (!window->context) {
    error = std::string("cannot create an OpenGL 4.5 core context: ") + SDL_GetError();
    return nullptr;
  }
  if (SDL_GL_MakeCurrent(window->window, window->context) != 0) {
    error = std::string("cannot make the OpenGL context current: ") + SDL_GetError();
    return nullptr;
  }
  // Adaptive sync tears a late frame rather than waiting a whole refresh;
  // where the driver lacks it, plain sync.
  if (options.vsync) {
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  } else {
    SDL_GL_SetSwapInterval(0);
  }
  SDL_ShowCursor(fullscreen ? SDL_DISABLE : SDL_ENABLE);
  window->UpdateDrawableSize();
  InstallQuitSignalHandlers();
  SDL_AddEventWatch(WatchEvent, window.get());
  return window;
}

// Called by SDL as each event is queued, on the thread that reads the window
// system (ours: events are read only while we pump).
int DisplayWindowSDL::WatchEvent(void* window, SDL_Event* event) {
  ApplyWindowEvent(static_cast<DisplayWindowSDL*>(window)->input, *event);
  return 1;
}

DisplayWindowSDL::~DisplayWindowSDL() {
  SDL_DelEventWatch(WatchEvent, this);
  if (context) SDL_GL_DeleteContext(context);
  if (window) SDL_DestroyWindow(window);  // also gives the display its mode back
  // SDL's video subsystem stays up with the GL library (see Create).
}

const char* DisplayWindowSDL::VideoDriver() const { return SDL_GetCurrentVideoDriver(); }

bool DisplayWindowSDL::Offscreen() const { return std::string(VideoDriver()) == "offscreen"; }

void DisplayWindowSDL::UpdateDrawableSize() {
  SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
}

bool DisplayWindowSDL::PumpMessage() {
  SDL_Event event;
  if (!SDL_PollEvent(&event)) return false;  // the watch has already applied it
  // Polling processed every pending window-system event, so SDL already knows
  // the current size even while resize events wait in the queue.
  UpdateDrawableSize();
  return true;
}

bool DisplayWindowSDL::QuitRequested() const { return input.quit || QuitSignalReceived(); }

bool DisplayWindowSDL::EscapeState() {
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  return TakeEscapeState(input, keys[SDL_SCANCODE_ESCAPE] != 0);
}

bool DisplayWindowSDL::TakeKeyPress(KeyPress& press) { return ::TakeKeyPress(input, press); }

void DisplayWindowSDL::ToggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
  if (fullscreen) {
    SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowBordered(window, SDL_TRUE);
    SDL_SetWindowSize(window, windowedWidth, windowedHeight);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_ShowCursor(SDL_ENABLE);
  } else {
    // Covering the desktop by hand as well: with no window manager nothing
    // else would move and resize the window.
    SDL_Rect desktop;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &desktop) == 0) {
      SDL_SetWindowBordered(window, SDL_FALSE);
      SDL_SetWindowPosition(window, desktop.x, desktop.y);
      SDL_SetWindowSize(window, desktop.w, desktop.h);
    }
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(SDL_DISABLE);
  }
  UpdateDrawableSize();
}

bool DisplayWindowSDL::TakeResized() {
  const bool resized = input.resized;
  input.resized = false;
  if (resized) UpdateDrawableSize();
  return resized;
}

void DisplayWindowSDL::SetTitle(const char* title) { SDL_SetWindowTitle(window, title); }

bool DisplayWindowSDL::IsFullscreen() const {
  return (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

bool UsableDesktopSize(int display, int& width, int& height) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // ours stay in charge of SIGINT/SIGTERM
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // Video stays started: the window is made next, and starting the X11
  // driver a second time after quitting it fails ("x11 not available").
  SDL_Rect usable = {};
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return false;
  width = usable.w;
  height = usable.h;
  return true;
}

void DisplayWindowSDL::Present() { SDL_GL_SwapWindow(window); }
