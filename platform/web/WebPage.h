// The page around the canvas (tools/web/index.html): its URL parameters, its
// message line, the "click to start" screen and the layout for a single
// frame. The page's script keeps the state these read and change
// (window.demoPage).
#pragma once

#include <string>

// The URL's query string, with its "?" ("" when there is none).
std::string PageQuery();
// The browser window's inner size in CSS pixels.
void BrowserWindowSize(int& width, int& height);
// Shows message on the page in place of the demo, and logs it to the console
// as an error.
void ShowPageError(const std::string& message);
// Shows a line of text over the canvas (the end of the demo).
void ShowPageStatus(const std::string& message);
// True once the viewer has clicked the "click to start" screen, or at once
// where the browser lets audio start without a gesture; hides the screen.
bool StartClicked();
// Only the canvas, at the page's top-left corner at its own size: no margin,
// no scroll bars, no overlay.
void ShowCanvasOnly();
// Marks the page finished (its title becomes "done"): the picture is final.
void MarkPageDone();
