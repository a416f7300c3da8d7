#include "shaders/StubNode.h"

#include <unordered_map>

#include "base/Logger.h"

#include "graph/NodeClass.h"
#include "shaders/StubAnalyzer.h"
#include "shaders/ValueStubSlot.h"

namespace {

std::unique_ptr<Slot> CreateParamSlot(Node* owner, const StubParam& param) {
  switch (param.type) {
    case NodeType::Float:
      return std::make_unique<ValueStubSlot<NodeType::Float>>(owner, param.name);
    case NodeType::Vec2:
      return std::make_unique<ValueStubSlot<NodeType::Vec2>>(owner, param.name);
    case NodeType::Vec3:
      return std::make_unique<ValueStubSlot<NodeType::Vec3>>(owner, param.name);
    case NodeType::Vec4:
      return std::make_unique<ValueStubSlot<NodeType::Vec4>>(owner, param.name);
    case NodeType::Texture:
      return std::make_unique<ValueSlot<NodeType::Texture>>(owner, param.name);
    default:
      return nullptr;
  }
}

}  // namespace

StubNode::StubNode() : Node(NodeType::Stub), source(this, SlotNames::Source, false) {}

StubNode::~StubNode() {
  // Parameter slots go first, unlinking silently; the Source slot follows as a member.
  ClearSlotList();
  paramSlots.clear();
  slotsByName.clear();
  ownedSlots.clear();
  metadata.reset();
}

void StubNode::CopySettingsFrom(const StubNode& original) { SetSource(original.GetSource()); }

void StubNode::SetSource(const std::string& text) { source.GetDefaultNode()->SetValue(text); }

Slot* StubNode::GetParamSlot(const StubParam* param) const {
  if (!metadata || metadata->params.empty()) return nullptr;
  const StubParam* first = metadata->params.data();
  if (param < first || param >= first + metadata->params.size()) return nullptr;
  return paramSlots[size_t(param - first)];
}

void StubNode::OnMessage(NodeMessage message, Slot* slot, void*) {
  switch (message) {
    case NodeMessage::LinkChanged:
      // Rebuild settles completeness once at its end; rescanning every slot
      // for each new one made a stub's parse quadratic in its parameters.
      if (!rebuilding) UpdateComplete();
      NotifyDependants(NodeMessage::SourceChanged, nullptr);
      break;
    case NodeMessage::SourceChanged:
      NotifyDependants(NodeMessage::SourceChanged, nullptr);
      break;
    case NodeMessage::ValueChanged:
      if (slot == &source) {
        Rebuild();
        NotifyDependants(NodeMessage::SourceChanged, nullptr);
      } else if (slot && slot->GetNode() && slot->GetNode()->GetType() == NodeType::Stub) {
        NotifyDependants(NodeMessage::SourceChanged, nullptr);
      }
      break;
    default:
      break;
  }
}

void StubNode::Rebuild() {
  const std::string& text = source.Read();
  // The analyser reads the text as a C string: a NUL (a linked String node may
  // hold one) would cut it short, so the stub keeps its last good text instead.
  if (size_t nul = text.find('\0'); nul != std::string::npos) {
    Log(Error, LOG_LOCATION("StubNode::Rebuild"),
        "stub source holds a NUL character at byte %zu; the stub keeps its last text", nul);
    return;
  }
  std::unique_ptr<StubMetadata> parsed = StubAnalyzer::FromText(text.c_str());
  if (!parsed) return;
  metadata = std::move(parsed);
  rebuilding = true;
  ClearSlotList();
  paramSlots.clear();

  std::vector<std::unique_ptr<Slot>> previous = std::move(ownedSlots);
  ownedSlots.clear();
  // Where each old slot is owned: a search per carried-over slot made setting
  // a text again quadratic in its parameters.
  std::unordered_map<const Slot*, size_t> ownedAt;
  ownedAt.reserve(previous.size());
  for (size_t i = 0; i < previous.size(); ++i) ownedAt.emplace(previous[i].get(), i);
  for (StubParam& param : metadata->params) {
    Slot* slot = nullptr;
    auto found = slotsByName.find(*param.name);
    if (found != slotsByName.end() && found->second->GetAcceptedType() == param.type) {
      slot = found->second;
      slotsByName.erase(found);
      RegisterSlot(slot, true);
      param.name = slot->GetSlotName();  // parameter and slot share one name string
      ownedSlots.push_back(std::move(previous[ownedAt.at(slot)]));
    } else if (std::unique_ptr<Slot> created = CreateParamSlot(this, param)) {
      slot = created.get();
      ownedSlots.push_back(std::move(created));
    }
    paramSlots.push_back(slot);
  }
  // Whatever was not carried over (the moved-from entries are empty) goes now.
  previous.clear();
  slotsByName.clear();
  for (size_t i = 0; i < paramSlots.size(); ++i)
    if (paramSlots[i]) slotsByName[*metadata->params[i].name] = paramSlots[i];
  rebuilding = false;
  UpdateComplete();
}

namespace {
class NodeClass_StubNode final : public NodeClassFor<StubNode> {
 public:
  NodeClass_StubNode() : NodeClassFor("Stub") {}
} stubNodeClass;
}  // namespace
