// The player's hooks on the frame loop. With a file watch (live development)
// every source rewritten is reloaded before the next frame is drawn, `r`
// reloads them all, and while some source's latest version is refused a thin
// red bar runs along the top of the picture. F12 writes the frame shown as
// the next free "shot-0001.png", "shot-0002.png", ... of the current folder.
// The on-screen display, when there is one, tells of the shot saved and shows
// the first error line of a reload that failed.
//
// Ownership: the hooks own the live reloader; the watch, the timeline, the
// frame output (the session's) and the clock are the player's and outlive
// the hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/FrameHooks.h"
#include "driver/FrameOutput.h"
#include "driver/desktop/LiveReload.h"
#include "driver/OnScreenDisplay.h"
#include "driver/WindowTitle.h"
#include "platform/Clock.h"
#include "platform/desktop/FileWatch.h"

class PlayerHooks final : public FrameHooks {
 public:
  // watch may be none: then nothing is reloaded and `r` does nothing.
  PlayerHooks(Timeline& timeline, const FrameOutput& output, Clock& clock, FileWatch* watch, LiveSources sources);

  void BeforeDraw(float t) override;
  void AfterDraw(float t) override;
  void KeyPressed(const KeyPress& press, float t) override;
  void WindowChanged() override;

  // Called when the window changed, before the next frame.
  std::function<void()> onWindowChanged;
  // The window whose title shows the scene, time and frame rate; none: no title.
  DisplayWindow* titleWindow = nullptr;
  OnScreenDisplay* display = nullptr;  // none: nothing told on screen

  // The bar's height for a picture of that height, in pixels.
  static int BarHeight(int height);
  // The first "shot-NNNN.png" from number next on that does not exist yet in
  // the current folder; next moves past it.
  static std::string NextShotName(int& next);

  bool HasError() const { return reload && reload->HasError(); }
  std::string lastShot;  // the last file written, for tests

 private:
  void WriteShot();
  void Reload(float t);

  Timeline& timeline;
  Clock& clock;
  FileWatch* watch;
  std::unique_ptr<LiveReload> reload;
  const FrameOutput& output;
  std::vector<std::string> changed;  // reused between polls
  bool reloadAll = false, shot = false;
  int nextShot = 1;
  WindowTitle title;
};
