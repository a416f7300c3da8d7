/*
 * Binds a WebGL 2 context and the page's keyboard to one window object. Create sizes the canvas,
 * makes the context current and registers browser callbacks that carry the object's raw pointer.
 * Those callbacks run between frames and just record what happened: key presses in input, context
 * loss and return in two flags. The owner picks these up later through TakeKeyPress, ContextLost
 * and TakeContextRestored, and the destructor unregisters the callbacks before the object goes.
 */
#include "platform/web/CanvasWindow.h"
#include "platform/web/DomKey.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <iterator>

namespace {

const char* const Canvas = "#canvas";

// A restored context starts without the extensions Emscripten enabled when it
// made the context (the float colour targets among them).
EM_JS(void, CanvasEnableExtensions, (int handle), {
  var context = GL.contexts[handle];
  if (!context) return;
  context.initExtensionsDone = false;
  GL.initExtensions(context);
});

}  // namespace

std::unique_ptr<CanvasWindow> CanvasWindow::Create(int renderWidth, int renderHeight, bool keepPicture,
                                                   std::string& error) {
  std::unique_ptr<CanvasWindow> window(new CanvasWindow());
  window->width = renderWidth;
  window->height = renderHeight;
  // Sized before the context exists, so its first drawing buffer already has the render size.
  emscripten_set_canvas_element_size(Canvas, renderWidth, renderHeight);
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_FALSE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_FALSE;
  attributes.preserveDrawingBuffer = keepPicture ? EM_TRUE : EM_FALSE;
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  window->context = static_cast<int>(emscripten_webgl_create_context(Canvas, &attributes));
  if (window->context <= 0) {
    error = "this browser offers no WebGL 2 context";
    // Returning destroys the half-made window; its destructor skips the context because the handle
    // is not above 0.
    return nullptr;
  }
  emscripten_webgl_make_context_current(window->context);
  // Returning true lets the browser restore the context later.
  emscripten_set_webglcontextlost_callback(Canvas, window.get(), EM_TRUE,
                                           [](int, const void*, void* self) -> EM_BOOL {
                                             static_cast<CanvasWindow*>(self)->contextLost = true;
                                             return EM_TRUE;
                                           });
  emscripten_set_webglcontextrestored_callback(Canvas, window.get(), EM_TRUE,
                                               [](int, const void*, void* self) -> EM_BOOL {
                                                 auto* window = static_cast<CanvasWindow*>(self);
                                                 // Comes before the flags change, so an owner that
                                                 // sees the restore finds the extensions already
                                                 // enabled.
                                                 CanvasEnableExtensions(window->context);
                                                 window->contextLost = false;
                                                 window->contextRestored = true;
                                                 return EM_TRUE;
                                               });
  // Keys go to the page, wherever the focus is.
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, window.get(), EM_TRUE,
                                  [](int type, const EmscriptenKeyboardEvent* event, void* self) -> EM_BOOL {
                                    return KeyDown(type, event, self);
                                  });
  return window;
}

CanvasWindow::~CanvasWindow() {
  // The callbacks hold this object's address: left registered, the next key or context event would
  // use a destroyed window.
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_webglcontextlost_callback(Canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_webglcontextrestored_callback(Canvas, nullptr, EM_TRUE, nullptr);
  if (context > 0) emscripten_webgl_destroy_context(context);
}

// The result tells the browser whether the key was used: EM_TRUE suppresses its default action,
// EM_FALSE leaves the event to the page. Combinations with Ctrl, Alt or Meta are left alone so
// that browser shortcuts keep working; Shift is passed on with the press.
int CanvasWindow::KeyDown(int, const void* data, void* self) {
  const auto& event = *static_cast<const EmscriptenKeyboardEvent*>(data);
  WindowInputState& state = static_cast<CanvasWindow*>(self)->input;
  Key key;
  if (!KeyFromDomKey(event.key, key) || event.ctrlKey || event.altKey || event.metaKey) return EM_FALSE;
  if (key == Key::Q || key == Key::F) return EM_FALSE;  // the page's
  // Holding a seek key keeps seeking; a held toggle must not flicker.
  if (event.repeat && key != Key::Left && key != Key::Right) return EM_TRUE;
  // When the queue is full the new press is dropped and the earlier ones stay, yet the key still
  // counts as used.
  if (state.keyCount < int(std::size(state.keys))) state.keys[state.keyCount++] = {key, event.shiftKey != 0};
  return EM_TRUE;  // no scrolling by Space or the arrows
}

bool CanvasWindow::TakeKeyPress(KeyPress& press) { return ::TakeKeyPress(input, press); }

// Reads and clears the flag, so two restores between calls are reported as one.
bool CanvasWindow::TakeContextRestored() {
  const bool restored = contextRestored;
  contextRestored = false;
  return restored;
}

void CanvasWindow::Resize(int renderWidth, int renderHeight) {
  width = renderWidth;
  height = renderHeight;
  // Setting a canvas's size also clears its picture, so a new frame must be drawn afterwards.
  emscripten_set_canvas_element_size(Canvas, renderWidth, renderHeight);
}

void CanvasWindow::SetTitle(const char* title) { emscripten_set_window_title(title); }

bool CanvasWindow::IsFullscreen() const {
  EmscriptenFullscreenChangeEvent status;
  // status is read just when the call succeeded; on failure the window counts as not fullscreen.
  return emscripten_get_fullscreen_status(&status) == EMSCRIPTEN_RESULT_SUCCESS && status.isFullscreen;
}
