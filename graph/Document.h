// A loaded document: links its graphs through the multi "graphs" slot; the
// first graph is the one the player uses.
//
// Ownership: links never own. The loader hands the document every other node
// it made for it (its members), so that DestroyDocument can take the whole
// document down; the plain player never does, its documents live as long as
// the process.
#pragma once

#include <vector>

#include "graph/Graph.h"

class Document : public Node {
 public:
  Document();
  void CopySettingsFrom(const Document&) {}

  void AddMember(Node* node) { members.push_back(node); }
  // In the order they were added; the document itself is not among them.
  const std::vector<Node*>& GetMembers() const { return members; }

  TypedSlot<NodeType::Graph, Graph> graphs;

 private:
  friend void DestroyDocument(Document* document);
  std::vector<Node*> members;  // owned, destroyed only by DestroyDocument
};

// Destroys every member, the last added first, then the document. Each node
// is told Destroyed and every slot still linking it, inside the document or
// not, is unlinked with its message; the resources a node owns (programs,
// buffers) go with it.
void DestroyDocument(Document* document);
