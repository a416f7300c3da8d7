#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/DrawingOpenGL.h"
#include "platform/desktop/DisplayWindowSDL.h"
#include "platform/desktop/Signals.h"

namespace {

SDL_Event KeyDown(SDL_Scancode scancode) {
  SDL_Event event = {};
  event.type = SDL_KEYDOWN;
  event.key.keysym.scancode = scancode;
  return event;
}

SDL_Event KeyDown(SDL_Keycode key, Uint16 mod, bool repeat) {
  SDL_Event event = {};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = key;
  event.key.keysym.mod = mod;
  event.key.repeat = repeat;
  return event;
}

SDL_Event WindowEvent(Uint8 what) {
  SDL_Event event = {};
  event.type = SDL_WINDOWEVENT;
  event.window.event = what;
  return event;
}

SDL_Event Quit() {
  SDL_Event event = {};
  event.type = SDL_QUIT;
  return event;
}

}  // namespace

TEST(PlatformWindowInput, QuitAndEscapeFromEvents) {
  WindowInputState state;
  ApplyWindowEvent(state, KeyDown(SDL_SCANCODE_A));
  ApplyWindowEvent(state, WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_FALSE(state.quit);
  EXPECT_FALSE(state.escapePressed);

  ApplyWindowEvent(state, KeyDown(SDL_SCANCODE_ESCAPE));
  EXPECT_TRUE(TakeEscapeState(state, false));   // pressed since the last query
  EXPECT_FALSE(TakeEscapeState(state, false));  // the press is reported once
  EXPECT_TRUE(TakeEscapeState(state, true));    // held down
  EXPECT_FALSE(state.quit);

  EXPECT_FALSE(state.resized);
  ApplyWindowEvent(state, WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED));
  EXPECT_TRUE(state.resized);
  EXPECT_FALSE(state.quit);

  ApplyWindowEvent(state, WindowEvent(SDL_WINDOWEVENT_CLOSE));
  EXPECT_TRUE(state.quit);
  WindowInputState other;
  ApplyWindowEvent(other, Quit());
  EXPECT_TRUE(other.quit);
}

TEST(PlatformWindowInput, PlayerKeysQueueInOrderWithShiftAndRepeatsOnlyForSeeking) {
  WindowInputState state;
  for (const SDL_Event& event :
       {KeyDown(SDLK_SPACE, KMOD_NONE, false), KeyDown(SDLK_SPACE, KMOD_NONE, true),  // held: once
        KeyDown(SDLK_RIGHT, KMOD_LSHIFT, false), KeyDown(SDLK_RIGHT, KMOD_RSHIFT, true),  // held: seeks on
        KeyDown(SDLK_a, KMOD_NONE, false), KeyDown(SDLK_LEFT, KMOD_NONE, false), KeyDown(SDLK_PAGEUP, KMOD_NONE, false),
        KeyDown(SDLK_PAGEDOWN, KMOD_NONE, false), KeyDown(SDLK_HOME, KMOD_NONE, false),
        KeyDown(SDLK_q, KMOD_NONE, false), KeyDown(SDLK_f, KMOD_NONE, false), KeyDown(SDLK_r, KMOD_NONE, false),
        KeyDown(SDLK_F12, KMOD_NONE, false)})
    ApplyWindowEvent(state, event);
  EXPECT_FALSE(state.escapePressed);
  const std::vector<KeyPress> expected = {
      {Key::Space, false},    {Key::Right, true}, {Key::Right, true}, {Key::Left, false}, {Key::PageUp, false},
      {Key::PageDown, false}, {Key::Home, false}, {Key::Q, false},    {Key::F, false},    {Key::R, false},
      {Key::F12, false}};
  std::vector<KeyPress> taken;
  KeyPress press;
  while (TakeKeyPress(state, press)) taken.push_back(press);
  EXPECT_EQ(taken, expected);

  // The keys of the on-screen display and the volume; "?" is Shift+/, and a
  // held 0 goes on turning the volume up.
  for (const SDL_Event& event :
       {KeyDown(SDLK_p, KMOD_NONE, false), KeyDown(SDLK_m, KMOD_NONE, false), KeyDown(SDLK_o, KMOD_NONE, false),
        KeyDown(SDLK_9, KMOD_NONE, false), KeyDown(SDLK_0, KMOD_NONE, false), KeyDown(SDLK_0, KMOD_NONE, true),
        KeyDown(SDLK_SLASH, KMOD_NONE, false), KeyDown(SDLK_SLASH, KMOD_LSHIFT, false),
        KeyDown(SDLK_F1, KMOD_NONE, false), KeyDown(SDLK_F1, KMOD_NONE, true)})
    ApplyWindowEvent(state, event);
  taken.clear();
  while (TakeKeyPress(state, press)) taken.push_back(press);
  EXPECT_EQ(taken, (std::vector<KeyPress>{{Key::P, false}, {Key::M, false}, {Key::O, false}, {Key::Digit9, false},
                                          {Key::Digit0, false}, {Key::Digit0, false}, {Key::Question, true},
                                          {Key::F1, false}}));

  // A full queue drops what comes after, never what is waiting.
  for (int i = 0; i < 40; ++i) ApplyWindowEvent(state, KeyDown(i < 16 ? SDLK_LEFT : SDLK_RIGHT, KMOD_NONE, false));
  int lefts = 0;
  while (TakeKeyPress(state, press)) lefts += press.key == Key::Left;
  EXPECT_EQ(lefts, 16);
}

class PlatformWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ClearQuitSignal();
    WindowOptions options;
    options.renderWidth = 320;
    options.renderHeight = 180;
    options.offscreen = true;
    std::string error;
    window = DisplayWindowSDL::Create(options, error);
    ASSERT_TRUE(window) << error;
    // GLEW on a GLX build reports GLEW_ERROR_NO_GLX_DISPLAY on EGL, yet the
    // core entry points load through the shared dispatch.
    glewExperimental = GL_TRUE;
    const GLenum glew = glewInit();
    ASSERT_TRUE(glew == GLEW_OK || glew == GLEW_ERROR_NO_GLX_DISPLAY) << glew;
    // Drop whatever the window system queued at creation.
    while (window->PumpMessage()) {
    }
  }
  void TearDown() override {
    window.reset();
    ClearQuitSignal();
  }

  std::unique_ptr<DisplayWindowSDL> window;
};

TEST_F(PlatformWindowTest, OffscreenContextIsCore45) {
  EXPECT_STREQ(window->VideoDriver(), "offscreen");
  GLint major = 0, minor = 0, profile = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  EXPECT_GE(major * 10 + minor, 45);
  EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
  EXPECT_EQ(window->DrawableWidth(), 320);
  EXPECT_EQ(window->DrawableHeight(), 180);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The window only makes the context; the drawing layer made on it sets up
// what drawing needs: a vertex array, and framebuffer 0 drawing to a buffer
// that exists (the off-screen surface is single-buffered), so that the
// letterbox bars and the presented frame are not lost.
TEST_F(PlatformWindowTest, TheDrawingLayerOnTheWindowDrawsIntoFramebufferZero) {
  DrawingOpenGL drawing;
  GLint vertexArray = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
  EXPECT_NE(vertexArray, 0);

  // A green 320x90 frame presented in the 320x180 window: black bars above
  // and below, over a window that was red.
  GLuint image = 0, frame = 0;
  glCreateRenderbuffers(1, &image);
  glNamedRenderbufferStorage(image, GL_RGBA8, 320, 90);
  glCreateFramebuffers(1, &frame);
  glNamedFramebufferRenderbuffer(frame, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, image);
  const GLfloat green[4] = {0, 1, 0, 1};
  glClearNamedFramebufferfv(frame, GL_COLOR, 0, green);
  drawing.SetFramebuffer(0);
  drawing.Clear(true, false, 0xff0000);
  drawing.PresentFramebuffer(frame, 320, 90, 320, 180);

  auto pixel = [](int x, int y) {
    uint8_t rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return std::vector<int>(rgba, rgba + 3);
  };
  EXPECT_EQ(pixel(160, 10), (std::vector<int>{0, 0, 0})) << "bar below";
  EXPECT_EQ(pixel(160, 90), (std::vector<int>{0, 255, 0})) << "the frame";
  EXPECT_EQ(pixel(160, 170), (std::vector<int>{0, 0, 0})) << "bar above";
  glDeleteFramebuffers(1, &frame);
  glDeleteRenderbuffers(1, &image);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Escape and quit count when the event is queued: the one-event-per-frame
// pump would otherwise see them only after everything queued before them.
TEST_F(PlatformWindowTest, EscapeAndQuitCountWhenQueuedNotWhenDequeued) {
  SDL_Event escape = KeyDown(SDL_SCANCODE_ESCAPE);
  SDL_Event quit = Quit();
  ASSERT_EQ(SDL_PushEvent(&escape), 1);
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  EXPECT_TRUE(window->QuitRequested());
  EXPECT_TRUE(window->EscapeState());
  EXPECT_FALSE(window->EscapeState());  // reported once
  EXPECT_TRUE(window->PumpMessage());   // one event per call
  EXPECT_FALSE(window->EscapeState());  // dequeuing the press does not count it again
  EXPECT_TRUE(window->PumpMessage());
  EXPECT_FALSE(window->PumpMessage());
}

TEST_F(PlatformWindowTest, InterruptTerminateAndHangupRequestQuitWithTheShellsExitCode) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    ClearQuitSignal();
    EXPECT_FALSE(window->QuitRequested());
    EXPECT_EQ(ExitCodeAfterQuitSignal(0), 0);
    std::raise(signal);  // the process must survive it
    std::raise(SIGINT);  // a second signal does not change the first
    EXPECT_TRUE(window->QuitRequested());
    EXPECT_EQ(ExitCodeAfterQuitSignal(0), 128 + signal);
  }
}

