// A graph links the nodes that belong to it through its multi "nodes" slot.
// It owns none of them.
#pragma once

#include "graph/Slot.h"

class Graph : public Node {
 public:
  Graph();
  void CopySettingsFrom(const Graph&) {}  // a graph stores nothing of its own

  Slot nodes;
};
