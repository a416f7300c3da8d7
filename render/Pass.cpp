/*
 * Builds a GPU program from two stub graphs and feeds it before each draw. Operate generates the
 * shader texts, links them and matches the linked program's uniforms and samplers with the
 * generated records; Apply then walks the resulting bindings without any lookup by name. OnMessage
 * decides what a change costs: a shader slot clears upToDate, so the program is built again, while
 * a watch slot only asks for a redraw. A build can fail, so IsReady must be asked before Apply.
 */
#include "render/Pass.h"

#include <algorithm>
#include <unordered_map>

#include "base/Logger.h"
#include "drawing/DrawingAPI.h"
#include "drawing/Texture.h"
#include "graph/NodeClass.h"
#include "nodes/ValueNode.h"
#include "shaders/ShaderBuilder.h"

Pass::Pass()
    : Node(NodeType::Pass),
      fragmentShader(this, SlotNames::FragmentShader, false),
      vertexShader(this, SlotNames::VertexShader, false) {}

Pass::~Pass() {
  // Watch slots name this pass as their owner, so they go first, while it is still whole.
  watchSlots.clear();
  ForgetProgram();
}

void Pass::CopySettingsFrom(const Pass& source) {
  renderState = source.renderState;
  fragmentShader.Connect(source.fragmentShader.GetNode());
  vertexShader.Connect(source.vertexShader.GetNode());
}

void Pass::ForgetProgram() {
  // A rebuilt program replaces the old one: delete it so stub edits never leak.
  if (program != NoProgram && gDrawing) gDrawing->DestroyShaderProgram(program);
  // Without a program IsReady is false; the bindings go too, since they point to nodes of the old
  // sources.
  program = NoProgram;
  uniformBindings.clear();
  samplerBindings.clear();
  attributes.clear();
}

void Pass::AddWatchSlots(const ShaderSource& source) {
  auto watch = [this](const std::vector<std::unique_ptr<ShaderUniform>>& list) {
    for (const auto& uniform : list) {
      // Globals have no source node and need no watching. A node feeding two uniforms gets two
      // slots.
      if (!uniform->sourceNode) continue;
      auto slot = std::make_unique<Slot>(uniform->sourceNode->GetType(), this, nullptr, false, false);
      slot->Connect(uniform->sourceNode);
      watchSlots.push_back(std::move(slot));
    }
  };
  watch(source.samplers);
  watch(source.uniforms);
}

void Pass::Operate() {
  // Cleared before anything can fail, so each early return below leaves the pass not ready and
  // without stale bindings.
  ForgetProgram();
  watchSlots.clear();

  const ShaderLanguage language = gDrawing->GetShaderLanguage();
  // A source still held is reused: after a new link on the fragment slot only the fragment text is
  // generated again, though both are linked anew.
  if (!vertexSource) vertexSource = ShaderBuilder::FromStub(vertexShader.GetNode(), "vertex", language);
  if (!fragmentSource) fragmentSource = ShaderBuilder::FromStub(fragmentShader.GetNode(), "fragment", language);
  if (!fragmentSource || !vertexSource) return;

  Log(Info, L"[Pass::Operate():79]: ", "Building render pipeline...");
  AddWatchSlots(*vertexSource);
  AddWatchSlots(*fragmentSource);

  std::unique_ptr<ShaderProgram> linked =
      gDrawing->CreateShaderFromSource(vertexSource->text.c_str(), fragmentSource->text.c_str());
  if (!linked) {
    Log(Error, L"[Pass::Operate():116]: ", "Missing shader compilation result.");
    return;
  }
  program = linked->program;

  // Later records (the fragment stage's) replace earlier ones of the same name.
  std::unordered_map<std::string, const ShaderUniform*> uniformsByName, samplersByName;
  for (const ShaderSource* source : {vertexSource.get(), fragmentSource.get()}) {
    for (const auto& uniform : source->uniforms) uniformsByName[uniform->name] = uniform.get();
    for (const auto& sampler : source->samplers) samplersByName[sampler->name] = sampler.get();
  }
  // Walks what the linked program reports, so a generated uniform missing there, such as one the
  // shader compiler dropped, costs nothing in Apply.
  for (const UniformInfo& info : linked->uniforms) {
    auto it = uniformsByName.find(info.name);
    if (it == uniformsByName.end()) continue;
    uniformBindings.push_back({info.location, it->second->type, it->second->sourceNode, it->second->globalIndex});
  }
  for (const SamplerInfo& info : linked->samplers) {
    auto it = samplersByName.find(info.name);
    if (it == samplersByName.end()) continue;
    samplerBindings.push_back({info.location, it->second->type, it->second->sourceNode, it->second->globalIndex});
  }
  attributes = linked->attributes;
}

namespace {

// The current value of a node-fed uniform as consecutive floats, or nullptr.
const float* NodeValue(Node* node, NodeType type) {
  // The casts need type to be the node's own, which Apply checks before calling. The address of x
  // stands for the whole vector, its members lying one after another.
  switch (type) {
    case NodeType::Float: return static_cast<ValueNode<NodeType::Float>*>(node)->GetValue();
    case NodeType::Vec2: return &static_cast<ValueNode<NodeType::Vec2>*>(node)->GetValue()->x;
    case NodeType::Vec3: return &static_cast<ValueNode<NodeType::Vec3>*>(node)->GetValue()->x;
    case NodeType::Vec4: return &static_cast<ValueNode<NodeType::Vec4>*>(node)->GetValue()->x;
    case NodeType::Matrix4: return static_cast<ValueNode<NodeType::Matrix4>*>(node)->GetValue()->m;
    default: return nullptr;
  }
}

}  // namespace

void Pass::Apply(const GlobalUniforms& globals) {
  gDrawing->SetRenderState(renderState);
  gDrawing->SetShaderProgram(program);
  for (const Binding& binding : uniformBindings) {
    const float* value = nullptr;
    if (binding.globalIndex != NotAGlobal) {
      value = globals.FloatField(binding.globalIndex);
    } else if (binding.sourceNode && binding.sourceNode->GetType() == binding.type) {
      binding.sourceNode->Evaluate();
      value = NodeValue(binding.sourceNode, binding.type);
    }
    // Stays null when the source node is missing or of another type: no call is made for that
    // uniform.
    if (value) gDrawing->SetUniform(binding.location, static_cast<int32_t>(binding.type), value);
  }
  uint32_t unit = 0;
  for (const Binding& binding : samplerBindings) {
    Texture* texture = nullptr;
    if (binding.globalIndex != NotAGlobal)
      texture = globals.TextureField(binding.globalIndex);
    else if (binding.sourceNode && binding.sourceNode->GetType() == NodeType::Texture)
      texture = *static_cast<ValueNode<NodeType::Texture>*>(binding.sourceNode)->GetValue();
    // The unit advances even without a texture: three samplers take units 0, 1 and 2, and one with
    // nothing to show gets handle 0.
    gDrawing->SetTexture(binding.location, texture ? texture->handle : 0, unit++,
                         texture ? texture->multisample : false);
  }
}

void Pass::OnMessage(NodeMessage message, Slot* slot, void*) {
  bool isVertex = slot == &vertexShader;
  bool isShader = isVertex || slot == &fragmentShader;
  switch (message) {
    case NodeMessage::LinkChanged:
    case NodeMessage::SourceChanged:
      // LinkChanged from other slots, watch slots included, ends here and cannot discard a source.
      if (!isShader) return;
      (isVertex ? vertexSource : fragmentSource).reset();
      upToDate = false;
      Notify(NodeMessage::RenderStateChanged, nullptr, nullptr);
      return;
    case NodeMessage::ValueChanged:
      // A shader slot asks for a rebuild but keeps both sources; a watch slot leaves upToDate
      // alone, as the next Apply reads the new value anyway.
      if (isShader) upToDate = false;
      else if (!slot || std::none_of(watchSlots.begin(), watchSlots.end(),
                                     [slot](const auto& watch) { return watch.get() == slot; }))
        return;
      Notify(NodeMessage::RenderStateChanged, nullptr, nullptr);
      return;
    case NodeMessage::RenderStateChanged:
      NotifyDependants(NodeMessage::RenderStateChanged, nullptr);
      return;
    default:
      return;
  }
}

namespace {
class NodeClass_Pass final : public NodeClassFor<Pass> {
 public:
  NodeClass_Pass() : NodeClassFor("Pass") {}
} passClass;
}  // namespace
