/*
 * Creates the globals that drawing goes through, swaps the stub library together with its
 * post-processor, and tears everything down.
 */
#include "render/Graphics.h"

#ifdef __EMSCRIPTEN__
#include "drawing/DrawingGLES.h"
#else
#include "drawing/DrawingOpenGL.h"
#endif
#include "drawing/ResourceManager.h"
#include "render/PostProcessor.h"
#include "shaders/StubLibrary.h"

// The one place that picks the backend: the browser offers WebGL 2 only.
#ifdef __EMSCRIPTEN__
bool InitGraphics() { return InitGraphics(new DrawingGLES()); }
#else
bool InitGraphics() { return InitGraphics(new DrawingOpenGL()); }
#endif

bool InitGraphics(DrawingAPI* drawing) {
  gDrawing = drawing;
  gResourceManager = new ResourceManager(*gDrawing);
  gStubLibrary = new StubLibrary();
  return true;
}

void ReplaceStubs(std::unique_ptr<StubLibrary> library, std::unique_ptr<PostProcessor> postProcessor) {
  // Deleting null does nothing, so the first call needs no check.
  delete gPostProcessor;
  delete gStubLibrary;
  gPostProcessor = postProcessor.release();
  gStubLibrary = library.release();
}

void ShutdownGraphics() {
  // Two nulls clear both globals while the resource manager, which the post-processor's destructor
  // hands its quad back to, still exists.
  ReplaceStubs(nullptr, nullptr);
  delete gResourceManager;
  gResourceManager = nullptr;
  delete gDrawing;
  gDrawing = nullptr;
}
