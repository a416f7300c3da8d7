// The two time sources of the graph. The global scene-time node holds the
// seconds since the start of the timeline entry being shown; the frame loop
// sets it before drawing. The FrameEvent carries the demo time to every
// TimeNode once per frame. Both exist from static initialisation on and are
// never destroyed.
#pragma once

#include "base/Event.h"
#include "nodes/ValueNode.h"

FloatNode& GetSceneTimeNode();

using FrameEvent = Event<float>;
FrameEvent& GetFrameEvent();
