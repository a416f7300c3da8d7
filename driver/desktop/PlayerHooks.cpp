/*
 * Does the player's extra work around a frame: changed sources are reloaded before the draw, and
 * the title, screenshot and error bar follow it. Key presses only set flags, which the next
 * BeforeDraw or AfterDraw acts on and clears. The first error logged during a reload is caught by
 * a short-lived logger subscription and passed to the display.
 */
#include "driver/desktop/PlayerHooks.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "base/Logger.h"
#include "drawing/DrawingAPI.h"
#include "driver/DemoContent.h"
#include "platform/desktop/PngWriter.h"

PlayerHooks::PlayerHooks(Timeline& timeline, const FrameOutput& output, Clock& clock, FileWatch* watch,
                         LiveSources sources)
    : timeline(timeline), clock(clock), watch(watch), output(output) {
  // The reloader exists only with a watch, so testing reload in BeforeDraw also covers the use of
  // watch there.
  if (watch) reload = std::make_unique<LiveReload>(timeline, &output, std::move(sources));
}

namespace {

// The first error line logged while it exists, without its location prefix.
class FirstError {
 public:
  FirstError() { GetLogger().Subscribe(Handler()); }
  ~FirstError() { GetLogger().Unsubscribe(Handler()); }
  // The subscription holds this object's address, so a copy would unsubscribe a handler it never
  // subscribed.
  FirstError(const FirstError&) = delete;
  FirstError& operator=(const FirstError&) = delete;
  const char* Text() const { return text; }

 private:
  Delegate<LogRecord> Handler() { return Delegate<LogRecord>::FromMember<FirstError, &FirstError::Receive>(this); }
  void Receive(LogRecord record) {
    // A nonzero length marks a line as already held; later errors are dropped.
    if (record.level != Error || length > 0) return;
    const wchar_t* message = std::wcsstr(record.text, L"]: ");
    AppendUtf8(message ? message + 3 : record.text, text, sizeof text - 1, length);
    text[length] = 0;
    if (char* newline = std::strchr(text, '\n')) *newline = 0;
  }
  char text[256] = "";
  size_t length = 0;
};

}  // namespace

void PlayerHooks::BeforeDraw(float t) {
  if (!reload) return;
  changed.clear();
  watch->Poll(clock.Milliseconds(), changed);
  if (!reloadAll && changed.empty()) return;
  // Lives across Reload only, so errors logged elsewhere in the frame are not shown as reload
  // failures.
  FirstError error;
  Reload(t);
  if (display && *error.Text()) display->Show(clock.Milliseconds(), "%s", error.Text());
}

void PlayerHooks::Reload(float t) {
  if (reloadAll) {
    reloadAll = false;
    reload->ReloadAll(t);
    return;  // whatever the watch saw is in that
  }
  for (const std::string& path : changed) reload->FileChanged(path, t);
}

// A 1080-line picture gets 9 pixels; below 480 lines the minimum of 3 applies.
int PlayerHooks::BarHeight(int height) { return height / 120 > 3 ? height / 120 : 3; }

void PlayerHooks::AfterDraw(float t) {
  if (titleWindow) {
    const size_t entry = timeline.entries.empty() ? 0 : timeline.Select(t);
    const char* scene = entry < DemoDocuments().size() ? DemoDocuments()[entry].scene.c_str() : nullptr;
    if (title.FrameShown(clock.Milliseconds() / 1000.0, t, scene, titleWindow->IsFullscreen()))
      titleWindow->SetTitle(title.Text());
  }
  // Taken before the bar is drawn below, which keeps this frame's bar out of the file.
  if (shot) {
    shot = false;
    WriteShot();
  }
  if (!HasError() || !gDrawing) return;
  const int bar = BarHeight(output.Height());
  gDrawing->SetFramebuffer(output.Framebuffer());
  // Rows count from the bottom: at height 1080 the bar starts at row 1071 and ends at the top
  // edge.
  gDrawing->ClearRectangle(0, output.Height() - bar, output.Width(), bar, 0xe01818);
}

void PlayerHooks::KeyPressed(const KeyPress& press, float) {
  if (press.key == Key::R && reload) reloadAll = true;
  if (press.key == Key::F12) shot = true;
}

void PlayerHooks::WindowChanged() {
  if (onWindowChanged) onWindowChanged();
}

std::string PlayerHooks::NextShotName(int& next) {
  for (;; ++next) {
    char name[32];
    std::snprintf(name, sizeof name, "shot-%04d.png", next);
    struct stat status;
    // lstat also finds a dangling symbolic link, so its name counts as taken. With next at 1 and
    // shot-0001.png present, the result is shot-0002.png and next becomes 3.
    if (lstat(name, &status) != 0) {
      ++next;
      return name;
    }
  }
}

void PlayerHooks::WriteShot() {
  if (!gDrawing) return;
  // Four bytes per pixel; widening to size_t first keeps the product out of int arithmetic.
  std::vector<uint8_t> pixels(size_t(output.Width()) * size_t(output.Height()) * 4);
  gDrawing->ReadPixels(output.Framebuffer(), output.Width(), output.Height(), pixels.data());
  std::string name = NextShotName(nextShot);
  if (!WritePng(name.c_str(), output.Width(), output.Height(), pixels.data(), true)) return;  // logged
  lastShot = name;
  if (display) display->Show(clock.Milliseconds(), "saved %s", name.c_str());
  Log(Info, LOG_LOCATION("PlayerHooks::WriteShot"), "%s written", name.c_str());
}
