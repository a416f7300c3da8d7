/*
 * Bridges C++ calls to the page's script. Each public function converts its arguments to what
 * EM_JS can pass, numbers and C string pointers, and calls a small JavaScript body, most of which
 * forward to window.demoPage. That object must therefore exist before such a call is made.
 */
#include "platform/web/WebPage.h"

#include <emscripten/emscripten.h>

// Returns the query's full UTF-8 length without the terminator, even when the copy in out was cut
// to size.
EM_JS(int, PageQueryText, (char* out, int size), {
  var query = window.location.search;
  stringToUTF8(query, out, size);
  return lengthBytesUTF8(query);
});
EM_JS(int, PageCanvasWidth, (), { return window.demoPage.canvasWidth(); });
EM_JS(int, PageCanvasHeight, (), { return window.demoPage.canvasHeight(); });
EM_JS(int, PageTakeResized, (), { return window.demoPage.takeResized() ? 1 : 0; });
// UTF8ToString copies the text into a JavaScript string at once, so the caller's buffer need not
// outlive the call.
EM_JS(void, PageError, (const char* message), { window.demoPage.error(UTF8ToString(message)); });
EM_JS(void, PageStatus, (const char* message), { window.demoPage.status(UTF8ToString(message)); });
EM_JS(void, PageScene, (double start, const char* name), { window.demoPage.scene(start, UTF8ToString(name)); });
EM_JS(void, PageLength, (double seconds), { window.demoPage.length(seconds); });
EM_JS(void, PageReady, (), { window.demoPage.ready(); });
EM_JS(int, PageStartClicked, (), { return window.demoPage.started() ? 1 : 0; });
EM_JS(void, PageFrame, (double demoTime, int paused, double takenAt, double musicPosition), {
  window.demoPage.frame(demoTime, paused != 0, takenAt, musicPosition);
});
EM_JS(void, PageEnded, (), { window.demoPage.ended(); });
EM_JS(void, PageContextLost, (int lost), { window.demoPage.contextLost(lost != 0); });
EM_JS(void, PageCanvasOnly, (), { window.demoPage.canvasOnly(); });
EM_JS(void, PageDone, (), { document.title = "done"; });

std::string PageQuery() {
  std::string query(256, '\0');
  for (;;) {
    const size_t length = size_t(PageQueryText(query.data(), int(query.size())));
    // A length equal to the size means the terminator took the last byte's place, so that copy is
    // cut too. A 300-byte query reports 300 against 256, the buffer grows to 301, and the second
    // pass fits.
    if (length < query.size()) return query.substr(0, length);
    query.assign(length + 1, '\0');
  }
}

void PageCanvasSize(int& width, int& height) {
  width = PageCanvasWidth();
  height = PageCanvasHeight();
}

bool TakePageResized() { return PageTakeResized() != 0; }
void ShowPageError(const std::string& message) { PageError(message.c_str()); }
void ShowPageStatus(const std::string& message) { PageStatus(message.c_str()); }
void ShowPageScene(float start, const std::string& name) { PageScene(start, name.c_str()); }
void ShowPageLength(float seconds) { PageLength(seconds); }
void MarkPageReady() { PageReady(); }
bool StartClicked() { return PageStartClicked() != 0; }
void ShowPageFrame(float demoTime, bool paused, double takenAt, double musicPosition) {
  // The bool crosses as 0 or 1 and becomes a JavaScript boolean again through the comparison with
  // 0.
  PageFrame(demoTime, paused ? 1 : 0, takenAt, musicPosition);
}
void ShowPageEnded() { PageEnded(); }
void ShowPageContextLost(bool lost) { PageContextLost(lost ? 1 : 0); }
void ShowCanvasOnly() { PageCanvasOnly(); }
void MarkPageDone() { PageDone(); }
