#include "nodes/SceneTime.h"

FloatNode& GetSceneTimeNode() {
  static FloatNode* node = new FloatNode(0.0f);
  return *node;
}

FrameEvent& GetFrameEvent() {
  static FrameEvent* event = new FrameEvent();
  return *event;
}

namespace {
// Made during static initialisation, before any document is loaded.
FloatNode& sceneTimeNode = GetSceneTimeNode();
FrameEvent& frameEvent = GetFrameEvent();
}  // namespace
