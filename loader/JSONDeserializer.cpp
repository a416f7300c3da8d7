// The record passes: the first makes each record's node with its name,
// position and class payload (PayloadReaders.cpp); the second sets slot
// defaults and links slots.
#include "loader/JSONDeserializer.h"

#include <rapidjson/error/en.h>

#include <cstdarg>
#include <cstdio>
#include <exception>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/Logger.h"
#include "graph/NodeClass.h"
#include "loader/JSONReads.h"
#include "nodes/ValueSlot.h"

using rapidjson::SizeType;
using rapidjson::Value;

namespace {

// Standard JSON; the iterative parser keeps deeply nested text off the call stack.
constexpr unsigned ParseFlags = rapidjson::kParseDefaultFlags | rapidjson::kParseIterativeFlag;

// Fixed texts passed to Log as the place a message comes from. Nothing derives them from the code,
// so renaming a method does not change its text here.
const wchar_t* const LoadDocumentLocation = L"[LoadDocument():6]: ";
const wchar_t* const ConstructorLocation = L"[JSONDeserializer::JSONDeserializer():9]: ";
const wchar_t* const RecordLocation = L"[JSONDeserializer::DeserializeRecord():37]: ";
const wchar_t* const SlotsLocation = L"[JSONDeserializer::ConnectSlots():114]: ";
const wchar_t* const NoSuchSlotLocation = L"[JSONDeserializer::ConnectSlots():119]: ";
const wchar_t* const StringSlotLocation = L"[JSONDeserializer::ConnectStringSlot():131]: ";
const wchar_t* const ValueSlotLocation = L"[JSONDeserializer::ConnectValueSlot():140]: ";
const wchar_t* const ConnectByIdLocation = L"[JSONDeserializer::ConnectById():150]: ";
const wchar_t* const LinksLocation = L"[JSONDeserializer::ConnectLinks():160]: ";

// Compares whole names, case included, and returns the first match in the node's slot order, or
// nullptr. The name comes with its length, so a NUL inside a JSON key does not cut it short.
Slot* FindListedSlot(const Node* node, std::string_view name) {
  for (Slot* slot : node->GetSlots())
    if (slot->GetName() == name) return slot;
  return nullptr;
}

}  // namespace

Document* LoadDocument(const char* text, LoadReport* report) {
  // Allocation failure on a huge text is the only exception that can get here.
  try {
    JSONDeserializer deserializer(text, report);
    // The nodes outlive the deserializer, which holds only plain pointers to them. The root is
    // null when the constructor refused the text.
    return deserializer.GetRoot();
  } catch (const std::exception& exception) {
    Log(Error, LoadDocumentLocation, "Loading failed: %s", exception.what());
    return nullptr;
  }
}

JSONDeserializer::JSONDeserializer(const char* text, LoadReport* report) : report(report) {
  // Logs a problem with the text as a whole and files it in the report's general list, not under a
  // record. Each use is followed by a return, so neither pass runs.
  auto refuse = [&](const char* message) {
    Log(Error, ConstructorLocation, "%s", message);
    Keep(message, false);
  };
  if (!text) {
    refuse("No document text");
    return;
  }
  rapidjson::Document json;
  json.Parse<ParseFlags>(text);
  if (json.HasParseError()) {
    char message[256];
    std::snprintf(message, sizeof message, "Document is not valid JSON: %s (at byte %zu)",
                  rapidjson::GetParseError_En(json.GetParseError()), json.GetErrorOffset());
    refuse(message);
    return;
  }
  if (!json.IsObject()) {
    refuse("Document root is not an object");
    return;
  }
  const Value* nodes = FindMember(json, "nodes");
  if (!nodes || !nodes->IsArray()) {
    refuse(nodes ? "Document \"nodes\" is not an array" : "Document has no \"nodes\"");
    return;
  }

  SizeType count = nodes->Size();
  // Sized before the passes because they write entries by record index. Dropped records keep their
  // entry, so the report stays in step with the "nodes" array.
  if (report) report->records.resize(count);
  nodesById.reserve(count);
  made.reserve(count);
  created.assign(count, false);
  Log(Info, L"[JSONDeserializer::JSONDeserializer():13]: ", "Loading nodes...");
  // The loop counter is a member on purpose: Report and Keep read it to tell which record a
  // message is about.
  for (recordIndex = 0; recordIndex < count; ++recordIndex) DeserializeRecord((*nodes)[recordIndex]);
  Log(Info, L"[JSONDeserializer::JSONDeserializer():18]: ", "Loading connections...");
  // Records without a node are passed over. ConnectSlots depends on this, as it reads "id" without
  // checking that it is there.
  for (recordIndex = 0; recordIndex < count; ++recordIndex)
    if (created[recordIndex]) ConnectSlots((*nodes)[recordIndex]);
  Log(Info, L"[JSONDeserializer::JSONDeserializer():23]: ", "Loading done.");
  // The root takes every other node made, so the document can be destroyed whole.
  if (root)
    for (Node* node : made)
      if (node != root) root->AddMember(node);
}

void JSONDeserializer::DeserializeRecord(const Value& record) {
  // Cleared first, or a message about a record with a bad "id" would carry the id of the record
  // before it.
  recordIdKnown = false;
  if (!record.IsObject()) {
    Report(RecordLocation, "not an object, record skipped");
    return;
  }
  const Value* id = FindMember(record, "id");
  if (!id) {
    Report(RecordLocation, "\"id\" is missing, record skipped");
    return;
  }
  // A Problem that tests true is also the text that completes the message, as in "id" followed by
  // the reason; one that tests false means the value was read.
  if (Problem problem = ReadId(*id, recordId)) {
    Report(RecordLocation, "\"id\" %s, record skipped", problem);
    return;
  }
  recordIdKnown = true;
  const Value* className = FindMember(record, "node");
  // Filled in before the class is looked up, so a record dropped for an unknown class still shows
  // its id and class name in the report.
  if (report) {
    report->records[recordIndex].id = recordId;
    report->records[recordIndex].idKnown = true;
    if (className && className->IsString())
      report->records[recordIndex].className.assign(className->GetString(), className->GetStringLength());
  }
  if (!className || !className->IsString()) {
    Report(RecordLocation, "\"node\" %s, record skipped", className ? "is not a string" : "is missing");
    return;
  }
  const NodeClass* nodeClass =
      NodeClassRegistry::Instance().Find(std::string(className->GetString(), className->GetStringLength()));
  if (!nodeClass) {
    Report(RecordLocation, "unknown node class \"%s\", record skipped", className->GetString());
    return;
  }

  // From here on the record has its node, and later faults cost only the member concerned. The
  // checks that drop a whole record must therefore stay above this line.
  Node* node = nodeClass->Create();
  made.push_back(node);
  // A repeated id overwrites the entry, so links go to the later node. The earlier one is still in
  // made and is handed to the root with the rest.
  nodesById[recordId] = node;
  created[recordIndex] = true;
  if (report) report->records[recordIndex].node = node;

  if (const Value* name = FindMember(record, "name")) {
    if (name->IsString())
      node->SetName(std::string(name->GetString(), name->GetStringLength()));
    else
      Report(RecordLocation, "\"name\" is not a string, member skipped");
  }
  if (const Value* position = FindMember(record, "position")) {
    // Read into a local first, so a malformed position leaves the node's own untouched.
    vec2 at;
    if (Problem problem = ReadValue(*position, at))
      Report(RecordLocation, "\"position\" %s, member skipped", problem);
    else
      node->SetPosition(at.x, at.y);
  }
  DeserializePayload(record, node);
}

void JSONDeserializer::ConnectSlots(const Value& record) {
  recordId = FindMember(record, "id")->GetInt();  // checked by the first pass
  recordIdKnown = true;
  // Not null here: this record made a node, so its id is in the map.
  Node* node = FindNode(recordId);
  const Value* slots = FindMember(record, "slots");
  if (!slots) return;
  if (!slots->IsObject()) {
    Report(SlotsLocation, "\"slots\" is not an object, member skipped");
    return;
  }
  // rapidjson keeps repeated keys, so a slot named twice is handled twice, in document order, and
  // for a value slot the later default stands.
  for (Value::ConstMemberIterator member = slots->MemberBegin(); member != slots->MemberEnd(); ++member) {
    const char* name = member->name.GetString();
    Slot* slot = FindListedSlot(node, std::string_view(name, member->name.GetStringLength()));
    if (!slot) {
      // Logged directly, without the record's index and id that Report would add; Keep still files
      // the message under the record.
      Log(Error, NoSuchSlotLocation, "No such slot: %s", name);
      Keep((std::string("No such slot: ") + name).c_str(), true);
      continue;
    }
    const Value& entry = member->value;
    // typeid matches this exact class only, so a class derived from the string slot falls through
    // to ConnectLinks. The dynamic_casts below accept derived classes as well. Whatever is no
    // value slot of these kinds takes plain links.
    if (typeid(*slot) == typeid(ValueSlot<NodeType::String>))
      ConnectStringSlot(entry, name, static_cast<ValueSlot<NodeType::String>*>(slot));
    else if (auto* floatSlot = dynamic_cast<ValueSlot<NodeType::Float>*>(slot))
      ConnectValueSlot(entry, name, floatSlot);
    else if (auto* vec2Slot = dynamic_cast<ValueSlot<NodeType::Vec2>*>(slot))
      ConnectValueSlot(entry, name, vec2Slot);
    else if (auto* vec3Slot = dynamic_cast<ValueSlot<NodeType::Vec3>*>(slot))
      ConnectValueSlot(entry, name, vec3Slot);
    else if (auto* vec4Slot = dynamic_cast<ValueSlot<NodeType::Vec4>*>(slot))
      ConnectValueSlot(entry, name, vec4Slot);
    else
      ConnectLinks(entry, name, slot);
  }
}

// A string slot takes no link: an "id" member is ignored.
void JSONDeserializer::ConnectStringSlot(const Value& entry, const char* slotName,
                                         ValueSlot<NodeType::String>* slot) {
  if (!entry.IsObject()) {
    Report(StringSlotLocation, "slot \"%s\" is not an object, entry skipped", slotName);
    return;
  }
  // Reads into a local, so the slot keeps its old default when the value cannot be read.
  std::string value;
  if (Problem problem = ReadMember(entry, "default", value)) {
    Report(StringSlotLocation, "slot \"%s\": \"default\" %s, entry skipped", slotName, problem);
    return;
  }
  slot->GetDefaultNode()->SetValue(value);
}

// Reads the default before looking at the link, so a bad "default" drops the whole entry: its "id"
// is not followed even if it is valid.
template <NodeType Kind>
void JSONDeserializer::ConnectValueSlot(const Value& entry, const char* slotName, ValueSlot<Kind>* slot) {
  if (!entry.IsObject()) {
    Report(ValueSlotLocation, "slot \"%s\" is not an object, entry skipped", slotName);
    return;
  }
  typename ValueSlot<Kind>::ValueType value;
  if (Problem problem = ReadMember(entry, "default", value)) {
    Report(ValueSlotLocation, "slot \"%s\": \"default\" %s, entry skipped", slotName, problem);
    return;
  }
  ConnectById(entry, slotName, slot, value);
}

// The "id" is checked before anything changes, so a bad one leaves the slot
// with its old default and link.
template <NodeType Kind, class ValueType>
void JSONDeserializer::ConnectById(const Value& entry, const char* slotName, ValueSlot<Kind>* slot,
                                   const ValueType& defaultValue) {
  Node* target = nullptr;
  // An entry without "id" is valid: target stays null, the default is set and the slot's link is
  // left alone.
  if (const Value* id = FindMember(entry, "id")) {
    int32_t number;
    if (Problem problem = ReadTruncatedId(*id, number)) {
      Report(ConnectByIdLocation, "slot \"%s\": \"id\" %s, entry skipped", slotName, problem);
      return;
    }
    target = FindNode(number);
    if (!target) {
      Report(ConnectByIdLocation, "slot \"%s\": no record has id %d, entry skipped", slotName, number);
      return;
    }
  }
  // Set before connecting, so the new default is in place even if Connect refuses the target.
  slot->GetDefaultNode()->SetValue(defaultValue);
  if (target) slot->Connect(target);
}

// Connect refuses nodes of a kind the slot does not accept; that is not an error.
void JSONDeserializer::ConnectLinks(const Value& entry, const char* slotName, Slot* slot) {
  // The entry (index -1) or one of its elements, as messages name it.
  auto at = [&](int64_t index) {
    // For a slot named Children, index 2 gives "Children"[2] and -1 gives "Children", quotes
    // included.
    std::string name = std::string("\"") + slotName + "\"";
    return index < 0 ? name : name + "[" + std::to_string(index) + "]";
  };
  // Handles one id, and a failure here skips only that link: for [4, "x", 9] with records 4 and 9
  // present, both are linked and element 1 is reported. The strings made by at() are temporaries
  // that live until the Report call ends, so their c_str() must not be kept longer.
  auto link = [&](const Value& idValue, int64_t index) {
    int32_t id;
    if (Problem problem = ReadId(idValue, id))
      Report(LinksLocation, "slot %s %s, %s skipped", at(index).c_str(), problem, index < 0 ? "entry" : "link");
    else if (Node* target = FindNode(id))
      slot->Connect(target);
    else
      Report(LinksLocation, "slot %s: no record has id %d, link skipped", at(index).c_str(), id);
  };
  if (entry.IsArray()) {
    // Links are made in array order. An empty array makes none and reports nothing.
    for (SizeType i = 0; i < entry.Size(); ++i) link(entry[i], i);
  } else if (entry.IsNumber()) {
    link(entry, -1);
  } else {
    Report(LinksLocation, "slot %s is neither an id nor an array of ids, entry skipped", at(-1).c_str());
  }
}

// Complete only once the first pass is over. A lookup during that pass would miss the records
// still to come.
Node* JSONDeserializer::FindNode(int32_t id) const {
  auto found = nodesById.find(id);
  return found == nodesById.end() ? nullptr : found->second;
}

// Formats the message once and uses it twice: the log line gets a prefix such as "Record 3 (id
// 17): ", while the report gets the bare text, as it is already filed under its record.
void JSONDeserializer::Report(const wchar_t* location, const char* format, ...) {
  char message[LogBufferSize];
  va_list arguments;
  va_start(arguments, format);
  // Cuts a message that is too long to LogBufferSize - 1 characters, so a long slot or class name
  // cannot overrun the buffer; the log and the report get the same shortened text.
  vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  if (recordIdKnown)
    Log(Error, location, "Record %u (id %d): %s", recordIndex, recordId, message);
  else
    Log(Error, location, "Record %u: %s", recordIndex, message);
  Keep(message, true);
}

void JSONDeserializer::Keep(const char* message, bool aboutRecord) {
  if (!report) return;
  // The range check also covers the time after a pass, when recordIndex equals the record count: a
  // message then goes to the general list instead of past the end of records.
  if (aboutRecord && recordIndex < report->records.size())
    report->records[recordIndex].problems.emplace_back(message);
  else
    report->problems.emplace_back(message);
}
