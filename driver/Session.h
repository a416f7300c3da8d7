// The player's start-up and shutdown around the frame loop, shared by every
// mode and by the web page: the window and GL context, graphics start-up, the
// stub library and post-processor, the render target and the timeline; then
// the tear-down in reverse order. The session owns the frame output the
// player draws with (FrameOutput.h). The desktop's SDL window is opened by
// desktop/SessionSDL.h; the web page hands in its canvas with UseWindow.
#pragma once

#include <memory>
#include <string>

#include "driver/FrameOutput.h"
#include "driver/Options.h"
#include "driver/Timeline.h"
#include "platform/DisplayWindow.h"

class Session {
 public:
  ~Session();

  // Takes a window that is already open, with its GL context current.
  void UseWindow(std::unique_ptr<DisplayWindow> openWindow, int renderWidth, int renderHeight);
  // Graphics start-up, stubs, post-processor, render target and (unless
  // told otherwise) the timeline. With a loading bar, progress is drawn into
  // the window between steps, and the viewer can quit meanwhile (closing the
  // window, Escape, a quit signal): loading then stops between documents or
  // passes and Load returns false. Without a loading bar, stop (if any) does
  // that.
  bool Load(bool showLoadingBar, bool loadTimeline = true, const LoadStop& stop = {});

  // Load in steps, for a caller that must return between them (a browser
  // shows nothing until its frame callback returns): StartGraphics once, then
  // LoadNext until LoadDone, drawing the loading bar between steps. A step is
  // the stubs, the post-processing with the render target, or one document.
  void StartGraphics();
  // False when stop ended the step early.
  bool LoadNext(const LoadStop& stop = {});
  bool LoadDone(bool loadTimeline = true) const;
  // The loading bar at the steps taken so far.
  void ShowLoadProgress();
  // RenderFrame of demo time t into the session's output, without presenting.
  void RenderFrame(float t);
  // After the window's drawable size changed: render into the presentation
  // framebuffer (scaled when presented) once the window is not the render
  // size any more.
  void FitOutputToWindow();
  // Renders at another size from now on: the render target resized, the
  // output the window when it is that size, else the presentation
  // framebuffer, scaled when presented.
  void SetRenderSize(int renderWidth, int renderHeight);
  // After the GL context was lost and given back (in a browser): every GPU
  // object is gone. Takes the documents and graphics down and starts
  // graphics again; LoadNext then loads the stubs, post-processing, render
  // target and documents anew from the data folder, at the same render size.
  void RestartGraphics();
  // Reads the output framebuffer (RGBA8, bottom row first) into pixels.
  void ReadPixels(uint8_t* pixels);
  // The loading bar's last part, after Load: done of total entries warmed up.
  void ShowWarmUpProgress(size_t done, size_t total);
  // Reads the window's pending events; true once the viewer has asked to quit.
  bool ViewerQuit();

  std::unique_ptr<DisplayWindow> window;
  FrameOutput output;
  Timeline timeline;

 private:
  void DrawLoadingBar(float fraction);
  bool graphicsStarted = false;
  size_t loadSteps = 0;  // LoadNext steps done
  bool viewerQuit = false;
};
