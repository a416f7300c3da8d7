#include "graph/Document.h"

#include "graph/NodeClass.h"

Document::Document() : Node(NodeType::Document), graphs(this, SlotNames::Graphs, true) {}

namespace {

class NodeClass_Document final : public NodeClassFor<Document> {
 public:
  NodeClass_Document() : NodeClassFor("Document") {}
} documentClass;

}  // namespace
