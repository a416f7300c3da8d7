#include "loader/UnloadDocument.h"

#include <typeinfo>

#include "drawing/ResourceManager.h"
#include "graph/Document.h"
#include "nodes/ValueNode.h"

void UnloadDocument(Document* document) {
  if (!document) return;
  // Only texture payloads fill texture nodes, each with a texture of its own.
  for (Node* node : document->GetMembers()) {
    if (typeid(*node) != typeid(TextureNode)) continue;
    auto* textureNode = static_cast<TextureNode*>(node);
    if (*textureNode->GetValue() && gResourceManager) gResourceManager->DestroyTexture(*textureNode->GetValue());
  }
  DestroyDocument(document);
}
