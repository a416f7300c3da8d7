#include "loader/JSONDeserializer.h"

// RapidJSON 1.1.0's internal stack adds to a null pointer before its first
// allocation (fixed upstream after that release); keep clang's sanitizer
// from stopping on it there while checking everything else.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <string>
#include <typeinfo>

#include "base/Logger.h"
#include "graph/NodeClass.h"
#include "graph/ValueSlot.h"
#include "nodes/SSpline.h"

using rapidjson::SizeType;
using rapidjson::Value;

namespace {

// Standard JSON; the iterative parser keeps deeply nested text off the call stack.
constexpr unsigned ParseFlags = rapidjson::kParseDefaultFlags | rapidjson::kParseIterativeFlag;

const wchar_t* const LoadDocumentLocation = L"[LoadDocument():6]: ";
const wchar_t* const ConstructorLocation = L"[JSONDeserializer::JSONDeserializer():9]: ";
const wchar_t* const RecordLocation = L"[JSONDeserializer::DeserializeRecord():37]: ";
const wchar_t* const FloatNodeLocation = L"[JSONDeserializer::DeserializeFloatNode():71]: ";
const wchar_t* const Vec3NodeLocation = L"[JSONDeserializer::DeserializeVec3Node():78]: ";
const wchar_t* const Vec4NodeLocation = L"[JSONDeserializer::DeserializeVec4Node():85]: ";
const wchar_t* const SplineLocation = L"[JSONDeserializer::DeserializeSplineNode():96]: ";
const wchar_t* const SlotsLocation = L"[JSONDeserializer::ConnectSlots():114]: ";
const wchar_t* const NoSuchSlotLocation = L"[JSONDeserializer::ConnectSlots():119]: ";
const wchar_t* const StringSlotLocation = L"[JSONDeserializer::ConnectStringSlot():131]: ";
const wchar_t* const ValueSlotLocation = L"[JSONDeserializer::ConnectValueSlot():140]: ";
const wchar_t* const ConnectByIdLocation = L"[JSONDeserializer::ConnectById():150]: ";
const wchar_t* const LinksLocation = L"[JSONDeserializer::ConnectLinks():160]: ";

// The member's value, or nullptr; object must be an object.
const Value* FindMember(const Value& object, const char* name) {
  Value::ConstMemberIterator member = object.FindMember(name);
  return member == object.MemberEnd() ? nullptr : &member->value;
}

// Rounded to the nearest float; a number beyond the float range is refused
// rather than turned into an infinity.
Problem ReadValue(const Value& value, float& out) {
  if (!value.IsNumber()) return "is not a number";
  float number = static_cast<float>(value.GetDouble());
  if (std::isinf(number)) return "is out of float range";
  out = number;
  return nullptr;
}

Problem ReadValue(const Value& value, bool& out) {
  if (!value.IsBool()) return "is not a boolean";
  out = value.GetBool();
  return nullptr;
}

Problem ReadValue(const Value& value, std::string& out) {
  if (!value.IsString()) return "is not a string";
  out.assign(value.GetString(), value.GetStringLength());
  return nullptr;
}

Problem ReadValue(const Value& value, vec2& out) { return DeserializeVec2(value, out); }
Problem ReadValue(const Value& value, vec3& out) { return DeserializeVec3(value, out); }
Problem ReadValue(const Value& value, vec4& out) { return DeserializeVec4(value, out); }

template <class T>
Problem ReadMember(const Value& object, const char* name, T& out) {
  const Value* member = FindMember(object, name);
  return member ? ReadValue(*member, out) : "is missing";
}

// Record ids and link ids: JSON integers that fit in 32 bits.
Problem ReadId(const Value& value, int32_t& out) {
  if (value.IsInt()) {
    out = value.GetInt();
    return nullptr;
  }
  if (value.IsInt64() || value.IsUint64()) return "does not fit in 32 bits";
  return value.IsNumber() ? "is not an integer" : "is not an integer id";
}

// A value slot's "id": any number, truncated toward zero.
Problem ReadTruncatedId(const Value& value, int32_t& out) {
  if (value.IsInt()) {
    out = value.GetInt();
    return nullptr;
  }
  if (!value.IsNumber()) return "is not a number";
  double truncated = std::trunc(value.GetDouble());
  if (!(truncated >= INT32_MIN && truncated <= INT32_MAX)) return "does not fit in 32 bits";
  out = static_cast<int32_t>(truncated);
  return nullptr;
}

template <size_t Count>
Problem ReadComponents(const Value& object, float (&out)[Count]) {
  static const char* const names[] = {"x", "y", "z", "w"};
  static const Problem missing[] = {"has no number \"x\"", "has no number \"y\"", "has no number \"z\"",
                                    "has no number \"w\""};
  if (!object.IsObject()) return "is not an object";
  for (size_t i = 0; i < Count; ++i) {
    const Value* component = FindMember(object, names[i]);
    if (!component || !component->IsNumber()) return missing[i];
    if (ReadValue(*component, out[i])) return "has a component out of float range";
  }
  return nullptr;
}

Slot* FindListedSlot(const Node* node, std::string_view name) {
  for (Slot* slot : node->GetSlots())
    if (slot->GetName() == name) return slot;
  return nullptr;
}

}  // namespace

Problem DeserializeVec2(const Value& object, vec2& out) {
  float c[2] = {};
  if (Problem problem = ReadComponents(object, c)) return problem;
  out = {c[0], c[1]};
  return nullptr;
}

Problem DeserializeVec3(const Value& object, vec3& out) {
  float c[3] = {};
  if (Problem problem = ReadComponents(object, c)) return problem;
  out = {c[0], c[1], c[2]};
  return nullptr;
}

Problem DeserializeVec4(const Value& object, vec4& out) {
  float c[4] = {};
  if (Problem problem = ReadComponents(object, c)) return problem;
  out = {c[0], c[1], c[2], c[3]};
  return nullptr;
}

Document* LoadDocument(const char* text) {
  // Allocation failure on a huge text is the only exception that can get here.
  try {
    JSONDeserializer deserializer(text);
    return deserializer.GetRoot();
  } catch (const std::exception& exception) {
    Log(Error, LoadDocumentLocation, "Loading failed: %s", exception.what());
    return nullptr;
  }
}

JSONDeserializer::JSONDeserializer(const char* text) {
  if (!text) {
    Log(Error, ConstructorLocation, "No document text");
    return;
  }
  rapidjson::Document json;
  json.Parse<ParseFlags>(text);
  if (json.HasParseError()) {
    Log(Error, ConstructorLocation, "Document is not valid JSON: %s (at byte %zu)",
        rapidjson::GetParseError_En(json.GetParseError()), json.GetErrorOffset());
    return;
  }
  if (!json.IsObject()) {
    Log(Error, ConstructorLocation, "Document root is not an object");
    return;
  }
  const Value* nodes = FindMember(json, "nodes");
  if (!nodes || !nodes->IsArray()) {
    Log(Error, ConstructorLocation, nodes ? "Document \"nodes\" is not an array" : "Document has no \"nodes\"");
    return;
  }

  SizeType count = nodes->Size();
  nodesById.reserve(count);
  created.assign(count, false);
  Log(Info, L"[JSONDeserializer::JSONDeserializer():13]: ", "Loading nodes...");
  for (recordIndex = 0; recordIndex < count; ++recordIndex) DeserializeRecord((*nodes)[recordIndex]);
  Log(Info, L"[JSONDeserializer::JSONDeserializer():18]: ", "Loading connections...");
  for (recordIndex = 0; recordIndex < count; ++recordIndex)
    if (created[recordIndex]) ConnectSlots((*nodes)[recordIndex]);
  Log(Info, L"[JSONDeserializer::JSONDeserializer():23]: ", "Loading done.");
}

void JSONDeserializer::DeserializeRecord(const Value& record) {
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
  if (Problem problem = ReadId(*id, recordId)) {
    Report(RecordLocation, "\"id\" %s, record skipped", problem);
    return;
  }
  recordIdKnown = true;
  const Value* className = FindMember(record, "node");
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

  Node* node = nodeClass->Create();
  nodesById[recordId] = node;
  created[recordIndex] = true;

  if (const Value* name = FindMember(record, "name")) {
    if (name->IsString())
      node->SetName(std::string(name->GetString(), name->GetStringLength()));
    else
      Report(RecordLocation, "\"name\" is not a string, member skipped");
  }
  if (const Value* position = FindMember(record, "position")) {
    vec2 at;
    if (Problem problem = DeserializeVec2(*position, at))
      Report(RecordLocation, "\"position\" %s, member skipped", problem);
    else
      node->SetPosition(at.x, at.y);
  }
  DeserializePayload(record, node);
}

void JSONDeserializer::DeserializePayload(const Value& record, Node* node) {
  const std::type_info& type = typeid(*node);
  if (type == typeid(FloatNode))
    DeserializeFloatNode(record, static_cast<FloatNode*>(node));
  else if (type == typeid(Vec3Node))
    DeserializeVec3Node(record, static_cast<Vec3Node*>(node));
  else if (type == typeid(Vec4Node))
    DeserializeVec4Node(record, static_cast<Vec4Node*>(node));
  else if (type == typeid(SSpline))
    DeserializeSplineNode(record, static_cast<SSpline*>(node));
  else if (type == typeid(Document))
    root = static_cast<Document*>(node);
}

void JSONDeserializer::DeserializeFloatNode(const Value& record, FloatNode* node) {
  float value;
  if (Problem problem = ReadMember(record, "value", value))
    Report(FloatNodeLocation, "\"value\" %s, member skipped", problem);
  else
    node->SetValue(value);
}

void JSONDeserializer::DeserializeVec3Node(const Value& record, Vec3Node* node) {
  vec3 value;
  if (Problem problem = ReadMember(record, "value", value))
    Report(Vec3NodeLocation, "\"value\" %s, member skipped", problem);
  else
    node->SetValue(value);
}

void JSONDeserializer::DeserializeVec4Node(const Value& record, Vec4Node* node) {
  vec4 value;
  if (Problem problem = ReadMember(record, "value", value))
    Report(Vec4NodeLocation, "\"value\" %s, member skipped", problem);
  else
    node->SetValue(value);
}

void JSONDeserializer::DeserializeSplineNode(const Value& record, SSpline* spline) {
  const Value* points = FindMember(record, "points");
  if (!points || !points->IsArray()) {
    Report(SplineLocation, "\"points\" %s, member skipped", points ? "is not an array" : "is missing");
    return;
  }
  for (SizeType i = 0; i < points->Size(); ++i) {
    const Value& point = (*points)[i];
    if (!point.IsObject()) {
      Report(SplineLocation, "\"points\"[%u] is not an object, point skipped", i);
      continue;
    }
    float time, value;
    bool autotangent, breakpoint, linear;
    const char* member = nullptr;
    Problem problem = nullptr;
    auto read = [&](const char* name, auto& out) {
      if (!problem && (problem = ReadMember(point, name, out))) member = name;
    };
    read("time", time);
    read("value", value);
    read("autotangent", autotangent);
    read("breakpoint", breakpoint);
    read("linear", linear);
    if (problem) {
      Report(SplineLocation, "\"points\"[%u]: \"%s\" %s, point skipped", i, member, problem);
      continue;
    }
    int32_t index = spline->AddPoint(time, value);
    spline->SetAutotangent(index, autotangent);
    spline->SetBreakpoint(index, breakpoint);
    spline->SetLinear(index, linear);
  }
}

void JSONDeserializer::ConnectSlots(const Value& record) {
  recordId = FindMember(record, "id")->GetInt();  // checked by the first pass
  recordIdKnown = true;
  Node* node = FindNode(recordId);
  const Value* slots = FindMember(record, "slots");
  if (!slots) return;
  if (!slots->IsObject()) {
    Report(SlotsLocation, "\"slots\" is not an object, member skipped");
    return;
  }
  for (Value::ConstMemberIterator member = slots->MemberBegin(); member != slots->MemberEnd(); ++member) {
    const char* name = member->name.GetString();
    Slot* slot = FindListedSlot(node, std::string_view(name, member->name.GetStringLength()));
    if (!slot) {
      Log(Error, NoSuchSlotLocation, "No such slot: %s", name);
      continue;
    }
    const Value& entry = member->value;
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
  std::string value;
  if (Problem problem = ReadMember(entry, "default", value)) {
    Report(StringSlotLocation, "slot \"%s\": \"default\" %s, entry skipped", slotName, problem);
    return;
  }
  slot->GetDefaultNode()->SetValue(value);
}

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
  slot->GetDefaultNode()->SetValue(defaultValue);
  if (target) slot->Connect(target);
}

// Connect refuses nodes of a kind the slot does not accept; that is not an error.
void JSONDeserializer::ConnectLinks(const Value& entry, const char* slotName, Slot* slot) {
  if (!entry.IsArray()) {
    int32_t id;
    if (Problem problem = ReadId(entry, id)) {
      Report(LinksLocation, "slot \"%s\" %s, entry skipped", slotName,
             entry.IsNumber() ? problem : "is neither an id nor an array of ids");
    } else if (Node* target = FindNode(id)) {
      slot->Connect(target);
    } else {
      Report(LinksLocation, "slot \"%s\": no record has id %d, link skipped", slotName, id);
    }
    return;
  }
  for (SizeType i = 0; i < entry.Size(); ++i) {
    int32_t id;
    if (Problem problem = ReadId(entry[i], id)) {
      Report(LinksLocation, "slot \"%s\"[%u] %s, link skipped", slotName, i, problem);
    } else if (Node* target = FindNode(id)) {
      slot->Connect(target);
    } else {
      Report(LinksLocation, "slot \"%s\"[%u]: no record has id %d, link skipped", slotName, i, id);
    }
  }
}

Node* JSONDeserializer::FindNode(int32_t id) const {
  auto found = nodesById.find(id);
  return found == nodesById.end() ? nullptr : found->second;
}

void JSONDeserializer::Report(const wchar_t* location, const char* format, ...) {
  char message[LogBufferSize];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  if (recordIdKnown)
    Log(Error, location, "Record %u (id %d): %s", recordIndex, recordId, message);
  else
    Log(Error, location, "Record %u: %s", recordIndex, message);
}
