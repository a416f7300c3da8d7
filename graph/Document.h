// A loaded document: links its graphs through the multi "graphs" slot; the
// first graph is the one the player uses.
#pragma once

#include "graph/Graph.h"

class Document : public Node {
 public:
  Document();
  void CopySettingsFrom(const Document&) {}

  TypedSlot<NodeType::Graph, Graph> graphs;
};
