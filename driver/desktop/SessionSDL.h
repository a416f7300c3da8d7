// The session's window on the desktop: SDL's, with an OpenGL 4.5 context,
// handed to Session::UseWindow. (The web page hands in its canvas instead.)
#pragma once

#include <string>

#include "driver/Session.h"

// Makes the window and its GL context; false with a reason in error.
bool OpenSessionWindow(Session& session, const WindowOptions& windowOptions, std::string& error);
// An off-screen context of the render size; false after telling the user.
bool OpenSessionOffscreen(Session& session, int renderWidth, int renderHeight);
