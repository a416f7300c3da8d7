// Mesh nodes put geometry into the graph: one VertexBuffer that drawables
// draw through their "Mesh" slot. A StaticMeshNode ("Static Mesh") owns its
// buffer, filled once by the document loader; a clone refers to the same
// buffer without owning it, so the buffer is released exactly once.
#pragma once

#include "graph/Node.h"

class VertexBuffer;

class MeshNode : public Node {
 public:
  MeshNode() : Node(NodeType::Mesh) {}
  VertexBuffer* GetVertexBuffer() const { return vertexBuffer; }

 protected:
  VertexBuffer* vertexBuffer = nullptr;
};

class StaticMeshNode : public MeshNode {
 public:
  ~StaticMeshNode() override;
  void CopySettingsFrom(const StaticMeshNode& source);

  // Releases the buffer held before (if owned), keeps the new one and tells
  // dependants ValueChanged.
  void SetVertexBuffer(VertexBuffer* buffer);

 private:
  void ReleaseBuffer();
  bool ownsBuffer = true;
};
