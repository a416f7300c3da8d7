// Graphics start-up and tear-down: the drawing object, the resource manager
// and the stub library are made in this order once the GL context is
// current, and deleted in the reverse order (after the post-processor).
// The stub library and the post-processor over it are replaced together, in
// one place (ReplaceStubs).
#pragma once

#include <memory>

class DrawingAPI;
class PostProcessor;
class StubLibrary;

// Makes the drawing object (DrawingOpenGL; DrawingGLES in the browser), the
// resource manager and an empty stub library.
bool InitGraphics();
// The same with a given drawing object (tests use a recording one); the
// graphics layer takes ownership.
bool InitGraphics(DrawingAPI* drawing);
// Deletes the post-processor, the stub library, the resource manager and the
// drawing object, in that order, leaving each global none.
void ShutdownGraphics();
// Puts library and postProcessor (made over it, or none) in place of
// gStubLibrary and gPostProcessor, deleting the previous pair: the
// post-processor first, as its passes link the library's stubs.
void ReplaceStubs(std::unique_ptr<StubLibrary> library, std::unique_ptr<PostProcessor> postProcessor);
