#include "platform/web/WebPage.h"

#include <emscripten/emscripten.h>


EM_JS(int, PageQueryText, (char* out, int size), {
  var query = window.location.search;
  stringToUTF8(query, out, size);
  return lengthBytesUTF8(query);
});
EM_JS(int, WindowInnerWidth, (), { return window.innerWidth; });
EM_JS(int, WindowInnerHeight, (), { return window.innerHeight; });
EM_JS(void, PageError, (const char* message), { window.demoPage.error(UTF8ToString(message)); });
EM_JS(void, PageStatus, (const char* message), { window.demoPage.status(UTF8ToString(message)); });
EM_JS(int, PageStartClicked, (), { return window.demoPage.started() ? 1 : 0; });
EM_JS(void, PageCanvasOnly, (), { window.demoPage.canvasOnly(); });
EM_JS(void, PageDone, (), { document.title = "done"; });

std::string PageQuery() {
  std::string query(256, '\0');
  for (;;) {
    const size_t length = size_t(PageQueryText(query.data(), int(query.size())));
    if (length < query.size()) return query.substr(0, length);
    query.assign(length + 1, '\0');
  }
}

void BrowserWindowSize(int& width, int& height) {
  width = WindowInnerWidth();
  height = WindowInnerHeight();
}

void ShowPageError(const std::string& message) { PageError(message.c_str()); }
void ShowPageStatus(const std::string& message) { PageStatus(message.c_str()); }
bool StartClicked() { return PageStartClicked() != 0; }
void ShowCanvasOnly() { PageCanvasOnly(); }
void MarkPageDone() { PageDone(); }
