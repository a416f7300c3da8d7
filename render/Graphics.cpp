#include "render/Graphics.h"

#include "drawing/DrawingOpenGL.h"
#include "drawing/ResourceManager.h"
#include "render/PostProcessor.h"
#include "shaders/StubLibrary.h"

bool InitGraphics() { return InitGraphics(new DrawingOpenGL()); }

bool InitGraphics(DrawingAPI* drawing) {
  gDrawing = drawing;
  gResourceManager = new ResourceManager(*gDrawing);
  gStubLibrary = new StubLibrary();
  return true;
}

void ShutdownGraphics() {
  delete gPostProcessor;
  gPostProcessor = nullptr;
  delete gStubLibrary;
  gStubLibrary = nullptr;
  delete gResourceManager;
  gResourceManager = nullptr;
  delete gDrawing;
  gDrawing = nullptr;
}
