/*
 * Holds the vertex buffer that a mesh node offers for drawing and decides, through one ownership
 * flag, which node gives it back to the resource manager.
 */
#include "render/MeshNode.h"

#include "drawing/ResourceManager.h"
#include "graph/NodeClass.h"

StaticMeshNode::~StaticMeshNode() { ReleaseBuffer(); }

void StaticMeshNode::ReleaseBuffer() {
  // Once the resource manager is gone it has released every buffer itself.
  if (vertexBuffer && ownsBuffer && gResourceManager) gResourceManager->DestroyVertexBuffer(vertexBuffer);
  vertexBuffer = nullptr;
}

void StaticMeshNode::CopySettingsFrom(const StaticMeshNode& source) {
  ReleaseBuffer();
  vertexBuffer = source.vertexBuffer;
  // Keeps this copy's destructor from destroying the source's buffer.
  ownsBuffer = false;
}

void StaticMeshNode::SetVertexBuffer(VertexBuffer* buffer) {
  // Comes first because it reads ownsBuffer as it stood for the old buffer.
  ReleaseBuffer();
  vertexBuffer = buffer;
  ownsBuffer = true;
  NotifyDependants(NodeMessage::ValueChanged, nullptr);
}

namespace {
class NodeClass_StaticMeshNode final : public NodeClassFor<StaticMeshNode> {
 public:
  NodeClass_StaticMeshNode() : NodeClassFor("Static Mesh") {}
} staticMeshClass;
}  // namespace
