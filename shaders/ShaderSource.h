// The generated GLSL of one shader stage with the inputs, outputs, uniforms
// and samplers its text declares, for the pass to bind values to at draw
// time. Made by ShaderBuilder::FromStub; owned by the pass that asked for it.
// The lists own their records (unique_ptr), so pointers to them stay valid.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/NodeType.h"

class Node;

struct ShaderVariable {
  NodeType type = NodeType::Void;
  std::string name;
  int32_t location = -1;  // -1: none (always for inputs)
};

struct ShaderUniform {
  NodeType type = NodeType::Void;
  std::string name;  // the identifier declared in the text
  Node* sourceNode = nullptr;  // the node feeding it; nullptr for globals
  int32_t globalIndex = 0;  // row of the global uniform table; NotAGlobal when node-fed
  bool multisample = false;  // only globals declared "sampler2DMS"
};

struct ShaderSource {
  std::vector<std::unique_ptr<ShaderVariable>> inputs;
  std::vector<std::unique_ptr<ShaderVariable>> outputs;
  std::vector<std::unique_ptr<ShaderUniform>> uniforms;  // every type but Texture
  std::vector<std::unique_ptr<ShaderUniform>> samplers;  // Texture
  std::string text;
};
