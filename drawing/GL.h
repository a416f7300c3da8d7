// The OpenGL declarations the drawing backends are written against: GLEW's
// on the desktop (both backends, so the ES one runs on Mesa in the tests),
// the browser's WebGL 2 through Emscripten's OpenGL ES 3.0 header. Code built
// for both keeps to the ES 3.0 names; the compiler checks that under em++.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <GL/glew.h>
#endif
