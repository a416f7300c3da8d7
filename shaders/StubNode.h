// The graph node of one shader stub. Its text lives in the unlisted "Source"
// slot; setting it (SetSource) re-parses the text and rebuilds one parameter
// slot per declared parameter, carrying over the previous slot of the same
// name and type with its link and default value. Dependants are told
// SourceChanged whenever the shader they build from this stub must be rebuilt.
//
// Ownership: the node owns its metadata and its parameter slots; a parameter
// slot is named by the very SlotName string of its StubParam.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nodes/ValueSlot.h"
#include "shaders/StubMetadata.h"

class StubNode : public Node {
 public:
  StubNode();
  ~StubNode() override;
  void CopySettingsFrom(const StubNode& source);

  void OnMessage(NodeMessage message, Slot* slot, void* extra) override;

  // Stores the text in the Source slot's default node, which re-parses it.
  void SetSource(const std::string& text);
  const std::string& GetSource() const { return source.Read(); }
  ValueSlot<NodeType::String>& GetSourceSlot() { return source; }

  // nullptr until a text with a name was parsed.
  const StubMetadata* GetMetadata() const { return metadata.get(); }
  // The slot made for a parameter of the current metadata; nullptr for a
  // parameter type without a slot kind (mat4, void) or a foreign record.
  Slot* GetParamSlot(const StubParam* param) const;

  // Parses the Source slot's text; a text without a name changes nothing.
  void Rebuild();

 private:
  // While parameter slots are made (see OnMessage). Declared first: making
  // the Source slot below already sends LinkChanged.
  bool rebuilding = false;
  ValueSlot<NodeType::String> source;
  std::unique_ptr<StubMetadata> metadata;
  std::vector<Slot*> paramSlots;  // one per metadata parameter, nullptr for none
  std::map<std::string, Slot*> slotsByName;  // carries slots over to the next parse
  std::vector<std::unique_ptr<Slot>> ownedSlots;  // every live parameter slot
};
