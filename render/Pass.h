// "Pass": turns the stub graphs on its "Vertex shader" and "Fragment shader"
// slots into a GPU program and binds it for drawing. Evaluating the pass
// builds the program when a stub or link changed; Apply sets the render
// state, the program, every uniform (from the globals block or from the value
// node feeding it) and every sampler. Value changes of the nodes feeding
// uniforms reach the pass through unlisted watch slots and only ask for a
// redraw, never a rebuild.
//
// Callers, each time they draw: Evaluate, IsReady (skip if not), Apply,
// then draw with GetAttributes.
#pragma once

#include <memory>
#include <vector>

#include "drawing/RenderState.h"
#include "drawing/ShaderProgram.h"
#include "graph/Slot.h"
#include "nodes/GlobalUniforms.h"
#include "shaders/ShaderSource.h"
#include "shaders/StubNode.h"

class Pass : public Node {
 public:
  static constexpr uint32_t NoProgram = 0xFFFFFFFF;

  Pass();
  ~Pass() override;
  void CopySettingsFrom(const Pass& source);

  void Operate() override;
  void OnMessage(NodeMessage message, Slot* slot, void* extra) override;

  bool IsReady() const { return program != NoProgram; }
  void Apply(const GlobalUniforms& globals);
  const std::vector<AttributeInfo>& GetAttributes() const { return attributes; }
  uint32_t GetProgram() const { return program; }
  const ShaderSource* GetVertexSource() const { return vertexSource.get(); }
  const ShaderSource* GetFragmentSource() const { return fragmentSource.get(); }

  TypedSlot<NodeType::Stub, StubNode> fragmentShader;
  TypedSlot<NodeType::Stub, StubNode> vertexShader;
  RenderState renderState{true, 2, 2};  // depth test, no culling, alpha blending

  struct Binding {
    int32_t location;
    NodeType type;
    Node* sourceNode;     // nullptr for globals
    int32_t globalIndex;  // a row of the global uniform table, NotAGlobal when node-fed
  };
  const std::vector<Binding>& GetUniformBindings() const { return uniformBindings; }
  const std::vector<Binding>& GetSamplerBindings() const { return samplerBindings; }

 private:
  void ForgetProgram();
  void AddWatchSlots(const ShaderSource& source);

  uint32_t program = NoProgram;
  std::vector<Binding> uniformBindings;
  std::vector<Binding> samplerBindings;
  std::vector<AttributeInfo> attributes;
  std::unique_ptr<ShaderSource> fragmentSource;
  std::unique_ptr<ShaderSource> vertexSource;
  std::vector<std::unique_ptr<Slot>> watchSlots;
};
