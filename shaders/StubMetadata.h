// The parsed form of one shader stub: its function name, return type, body
// text and the parameters, engine globals, stage inputs and outputs it
// declares. Made by StubAnalyzer::FromText, owned by the stub node holding it,
// never changed after parsing. The records are held by value, so a pointer to
// one (as StubNode::GetParamSlot takes) stays valid while the metadata lives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/NodeType.h"
#include "graph/SlotName.h"

struct StubParam {
  NodeType type = NodeType::Void;
  SlotName name;  // the very string object the parameter's slot is named by
};

struct StubVariable {
  NodeType type = NodeType::Void;
  std::string name;
};

struct StubGlobal {
  NodeType type = NodeType::Void;
  std::string name;
  int32_t globalIndex = 0;  // row of the global uniform table
  bool multisample = false;  // declared "sampler2DMS"
};

struct StubMetadata {
  std::string name;
  NodeType returnType = NodeType::Void;
  std::string source;  // every non-metadata line, each followed by "\n"
  std::vector<StubParam> params;
  std::vector<StubGlobal> globals;
  std::vector<StubVariable> inputs;
  std::vector<StubVariable> outputs;
};
