// The page around the canvas (platform/web/index.html): its URL parameters,
// its overlay (download bar, "Click to start", messages, the end with its
// replay button), its controls (play/pause, the seek bar with the scenes
// marked, the time, volume, fullscreen) and the layout for a single frame.
// The page's script keeps the state these read and change (window.demoPage);
// its controls call back into the player's exported WebPlayer* functions.
#pragma once

#include <string>

// The URL's query string, with its "?" ("" when there is none).
std::string PageQuery();
// The player box's size on screen in device pixels (CSS size times
// devicePixelRatio).
void PageCanvasSize(int& width, int& height);
// True once after the player box changed size (a resize, fullscreen).
bool TakePageResized();
// Shows message on the page in place of the demo, and logs it to the console
// as an error.
void ShowPageError(const std::string& message);
// Shows a line of text over the canvas.
void ShowPageStatus(const std::string& message);
// The seek bar's scene marks and length, once the timeline is known.
void ShowPageScene(float start, const std::string& name);
void ShowPageLength(float seconds);
// Loading is done: the page asks for the click that lets audio start, where
// the browser needs one.
void MarkPageReady();
// True once the viewer has clicked "Click to start" (or pressed Space or
// Enter there), or at once where the browser lets audio start without a
// gesture; hides the overlay.
bool StartClicked();
// The frame shown: the controls' time and play/pause state follow it.
// takenAt: the page clock's milliseconds (BrowserClock) when its demo time
// was taken; musicPosition: where in the music that demo time is (seconds,
// below 0 before the music). The page compares what the audio output plays
// at that moment with it: the music's offset while playing.
void ShowPageFrame(float demoTime, bool paused, double takenAt, double musicPosition);
// The demo has ended: "The end" and a replay button.
void ShowPageEnded();
// The graphics context was lost (a message over the canvas) or is back.
void ShowPageContextLost(bool lost);
// Only the canvas, at the page's top-left corner at its own size: no margin,
// no scroll bars, no overlay.
void ShowCanvasOnly();
// Marks the page finished (its title becomes "done"): the picture is final.
void MarkPageDone();
