// Graphics start-up and tear-down: the drawing object, the resource manager
// and the stub library are made in this order once the GL context is
// current, and deleted in the reverse order (after the post-processor).
#pragma once

class DrawingAPI;

// Makes the drawing object (DrawingOpenGL; DrawingGLES in the browser), the
// resource manager and an empty stub library.
bool InitGraphics();
// The same with a given drawing object (tests use a recording one); the
// graphics layer takes ownership.
bool InitGraphics(DrawingAPI* drawing);
// Deletes the post-processor, the stub library, the resource manager and the
// drawing object, in that order, leaving each global none.
void ShutdownGraphics();
