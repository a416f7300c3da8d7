#include "graph/Document.h"

#include "graph/NodeClass.h"

Document::Document() : Node(NodeType::Document), graphs(this, SlotNames::Graphs, true) {}

void DestroyDocument(Document* document) {
  if (!document) return;
  // Last made first: the graphs and the document's own records, which link
  // everything, come last in a document and go first, so their long link
  // lists are cut once instead of node by node.
  while (!document->members.empty()) {
    Node* member = document->members.back();
    document->members.pop_back();
    delete member;
  }
  delete document;
}

namespace {

class NodeClass_Document final : public NodeClassFor<Document> {
 public:
  NodeClass_Document() : NodeClassFor("Document") {}
} documentClass;

}  // namespace
