/*
 * Copies each fired frame time into the node through SetValue, so dependants go stale every frame;
 * construction subscribes the node and destruction unsubscribes it.
 */
#include "nodes/TimeNode.h"

#include "graph/NodeClass.h"
#include "nodes/SceneTime.h"

namespace {
// Shared by constructor and destructor so both pass a handler built from the same node and method.
FrameEvent::Handler FrameHandler(TimeNode* node) {
  return FrameEvent::Handler::FromMember<TimeNode, &TimeNode::OnFrame>(node);
}
}  // namespace

TimeNode::TimeNode() : FloatNode(0.0f) { GetFrameEvent().Subscribe(FrameHandler(this)); }

TimeNode::~TimeNode() { GetFrameEvent().Unsubscribe(FrameHandler(this)); }

void TimeNode::OnFrame(float demoTime) { SetValue(demoTime); }

namespace {
class NodeClass_TimeNode final : public NodeClassFor<TimeNode> {
 public:
  NodeClass_TimeNode() : NodeClassFor("Time") {}
} timeClass;
}  // namespace
