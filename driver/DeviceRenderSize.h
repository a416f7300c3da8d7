// Fitting the render size to the device, shared by the desktop player and the
// web page: when the device cannot draw the session's size at 30 fps, the
// session steps down the size ladder (SizeLadder.h) to the largest size it
// can, else the smallest, and the output is scaled to the screen.
#pragma once

#include "driver/FrameLoop.h"
#include "driver/Session.h"
#include "driver/SizeLadder.h"

// Makes the session and loop render at size and draws every entry once there
// (the size's first use), unless the session is at that size already.
void UseRenderSize(Session& session, FrameLoop& loop, RenderSize size);
// Switches to size as UseRenderSize does, then times one finished frame of
// every entry there: the slowest counts.
float SlowestFrameAt(Session& session, FrameLoop& loop, RenderSize size);

// Times ladder sizes within the session's size (the smallest first, see
// ChooseRenderSize) on one finished frame of every entry (the slowest
// counting), after loading and the warm-up. Returns the session's own size
// when it keeps up (or nothing was measured); else the size chosen, which the session and loop then
// render at, warmed up, and a warning names it with forceHint (how the
// viewer forces a size).
RenderSize FitRenderSizeToDevice(Session& session, FrameLoop& loop, const char* forceHint);
