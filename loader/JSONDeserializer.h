// The document loader: turns a JSON scene document into live nodes. It makes
// two passes over the root's "nodes" array: the first creates every node
// through its class, with its name, position and class payload; the second
// sets slot defaults and links slots, so a record may link nodes listed after
// it. Record ids exist only while loading.
//
// Malformed input gets one Error line per problem and is dropped at the
// smallest unit that leaves nothing half-built: the whole text (not JSON, no
// "nodes" array), one record (no node is made for it), or one member, slot
// entry or link. Messages name records by their index in "nodes", from 0.
//
// The record passes are in JSONDeserializer.cpp, the class payload readers in
// PayloadReaders.cpp and the typed reads of JSON values they share in
// JSONReads.h.
//
// Ownership: the loader owns none of the nodes it creates; it hands them all
// to the returned Document as its members (UnloadDocument destroys them).
#pragma once

#include <rapidjson/fwd.h>

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "graph/Document.h"
#include "loader/LoadReport.h"
#include "nodes/ValueNode.h"

class SSpline;
class StaticMeshNode;
class StubNode;
class Pass;
template <NodeType Kind>
class ValueSlot;

// The document's root, or nullptr when the text is unusable or holds no
// "Document" record. With a report, also what became of each record.
Document* LoadDocument(const char* text, LoadReport* report = nullptr);

class JSONDeserializer {
 public:
  // Parses the text and runs both passes; everything happens here.
  explicit JSONDeserializer(const char* text, LoadReport* report = nullptr);
  JSONDeserializer(const JSONDeserializer&) = delete;
  JSONDeserializer& operator=(const JSONDeserializer&) = delete;

  Document* GetRoot() const { return root; }

 private:
  void DeserializeRecord(const rapidjson::Value& record);
  void DeserializePayload(const rapidjson::Value& record, Node* node);
  template <NodeType Kind>
  void DeserializeValueNode(const rapidjson::Value& record, StaticValueNode<Kind>* node, const wchar_t* location);
  void DeserializeSplineNode(const rapidjson::Value& record, SSpline* spline);
  void DeserializeTextureNode(const rapidjson::Value& record, TextureNode* node);
  void DeserializeStaticMeshNode(const rapidjson::Value& record, StaticMeshNode* node);
  void DeserializeStubNode(const rapidjson::Value& record, StubNode* node);
  void DeserializePassNode(const rapidjson::Value& record, Pass* pass);

  void ConnectSlots(const rapidjson::Value& record);
  void ConnectStringSlot(const rapidjson::Value& entry, const char* slotName,
                         ValueSlot<NodeType::String>* slot);
  template <NodeType Kind>
  void ConnectValueSlot(const rapidjson::Value& entry, const char* slotName, ValueSlot<Kind>* slot);
  template <NodeType Kind, class ValueType>
  void ConnectById(const rapidjson::Value& entry, const char* slotName, ValueSlot<Kind>* slot,
                   const ValueType& defaultValue);
  void ConnectLinks(const rapidjson::Value& entry, const char* slotName, Slot* slot);

  Node* FindNode(int32_t id) const;
  // One Error line naming the current record, then the formatted text.
  void Report(const wchar_t* location, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // Keeps a message for the report, if any: the current record's, or the text's.
  void Keep(const char* message, bool aboutRecord);

  std::unordered_map<int32_t, Node*> nodesById;  // a repeated id means the later node
  std::vector<bool> created;                     // per record: the first pass made its node
  std::vector<Node*> made;                       // every node made, in record order
  Document* root = nullptr;
  uint32_t recordIndex = 0;  // the record being read, for messages
  int32_t recordId = 0;
  bool recordIdKnown = false;
  LoadReport* report;
};
