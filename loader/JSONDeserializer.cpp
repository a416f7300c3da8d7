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
#include <vector>
#include <typeinfo>

#include "base/Logger.h"
#include "drawing/ResourceManager.h"
#include "drawing/Texture.h"
#include "graph/NodeClass.h"
#include "nodes/ValueSlot.h"
#include "loader/Base64.h"
#include "nodes/SSpline.h"
#include "render/MeshNode.h"
#include "render/Pass.h"
#include "shaders/StubNode.h"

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
const wchar_t* const TextureLocation = L"[JSONDeserializer::DeserializeTextureNode():172]: ";
const wchar_t* const MeshLocation = L"[JSONDeserializer::DeserializeStaticMeshNode():190]: ";
const wchar_t* const StubLocation = L"[JSONDeserializer::DeserializeStubNode():205]: ";
const wchar_t* const RenderStateLocation = L"[JSONDeserializer::DeserializePassNode():215]: ";

// The texture formats documents can name.
int32_t TextureFormatByName(const std::string& name) {
  if (name == "RGBA8") return RGBA8;
  if (name == "RGBA16") return RGBA16;
  if (name == "RGBA16F") return RGBA16F;
  if (name == "RGBA32F") return RGBA32F;
  return -1;
}

// The member's value, or nullptr; object must be an object.
const Value* FindMember(const Value& object, const char* name) {
  Value::ConstMemberIterator member = object.FindMember(name);
  return member == object.MemberEnd() ? nullptr : &member->value;
}

// Several members found in one pass over the object, for records read in
// bulk: found[i] is the first member named names[i], or nullptr.
template <size_t Count>
void FindMembers(const Value& object, const std::string_view (&names)[Count], const Value* (&found)[Count]) {
  for (const Value*& member : found) member = nullptr;
  for (Value::ConstMemberIterator member = object.MemberBegin(); member != object.MemberEnd(); ++member) {
    std::string_view name(member->name.GetString(), member->name.GetStringLength());
    for (size_t i = 0; i < Count; ++i) {
      if (!found[i] && name == names[i]) {
        found[i] = &member->value;
        break;
      }
    }
  }
}

// Rounded to the nearest float; a number beyond the float range becomes an
// infinity of its sign (JSON itself holds only finite numbers, so no NaN).
Problem ReadValue(const Value& value, float& out) {
  if (!value.IsNumber()) return "is not a number";
  out = static_cast<float>(value.GetDouble());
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

Problem ReadValue(const Value& value, int32_t& out);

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

// Integer members of payloads: JSON integers that fit in 32 bits.
Problem ReadValue(const Value& value, int32_t& out) {
  if (value.IsInt()) {
    out = value.GetInt();
    return nullptr;
  }
  return value.IsInt64() || value.IsUint64() ? "does not fit in 32 bits" : "is not an integer";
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
    ReadValue(*component, out[i]);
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
  made.reserve(count);
  created.assign(count, false);
  Log(Info, L"[JSONDeserializer::JSONDeserializer():13]: ", "Loading nodes...");
  for (recordIndex = 0; recordIndex < count; ++recordIndex) DeserializeRecord((*nodes)[recordIndex]);
  Log(Info, L"[JSONDeserializer::JSONDeserializer():18]: ", "Loading connections...");
  for (recordIndex = 0; recordIndex < count; ++recordIndex)
    if (created[recordIndex]) ConnectSlots((*nodes)[recordIndex]);
  Log(Info, L"[JSONDeserializer::JSONDeserializer():23]: ", "Loading done.");
  // The root takes every other node made, so the document can be destroyed whole.
  if (root)
    for (Node* node : made)
      if (node != root) root->AddMember(node);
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
  made.push_back(node);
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
  else if (type == typeid(TextureNode))
    DeserializeTextureNode(record, static_cast<TextureNode*>(node));
  else if (type == typeid(StaticMeshNode))
    DeserializeStaticMeshNode(record, static_cast<StaticMeshNode*>(node));
  else if (type == typeid(StubNode))
    DeserializeStubNode(record, static_cast<StubNode*>(node));
  else if (type == typeid(Pass))
    DeserializePassNode(record, static_cast<Pass*>(node));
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
  std::vector<SplinePoint> read;
  read.reserve(points->Size());
  for (SizeType i = 0; i < points->Size(); ++i) {
    const Value& point = (*points)[i];
    if (!point.IsObject()) {
      Report(SplineLocation, "\"points\"[%u] is not an object, point skipped", i);
      continue;
    }
    static constexpr std::string_view names[] = {"time", "value", "autotangent", "breakpoint", "linear"};
    const Value* members[5];
    FindMembers(point, names, members);
    float time, value;
    bool autotangent, breakpoint, linear;
    size_t failed = 0;
    Problem problem = nullptr;
    auto readMember = [&](size_t m, auto& out) {
      if (!problem && (problem = members[m] ? ReadValue(*members[m], out) : "is missing")) failed = m;
    };
    readMember(0, time);
    readMember(1, value);
    readMember(2, autotangent);
    readMember(3, breakpoint);
    readMember(4, linear);
    if (problem) {
      Report(SplineLocation, "\"points\"[%u]: \"%s\" %s, point skipped", i, names[failed].data(), problem);
      continue;
    }
    read.push_back({time, value, 0, 0, linear, autotangent, breakpoint});
  }
  spline->AppendPoints(read);
}

void JSONDeserializer::DeserializeTextureNode(const Value& record, TextureNode* node) {
  int32_t width, height;
  std::string typeName, base64;
  const char* member = nullptr;
  Problem problem = nullptr;
  auto read = [&](const char* name, auto& out) {
    if (!problem && (problem = ReadMember(record, name, out))) member = name;
  };
  read("width", width);
  read("height", height);
  read("type", typeName);
  read("base64", base64);
  if (problem) {
    Report(TextureLocation, "\"%s\" %s, no texture made", member, problem);
    return;
  }
  int32_t format = TextureFormatByName(typeName);
  if (format < 0) Log(Error, TextureLocation, "Unknown texture type: %s", typeName.c_str());
  if (width < 0 || height < 0 || width > 16384 || height > 16384) {
    Report(TextureLocation, "size %dx%d is out of range, no texture made", width, height);
    return;
  }
  int64_t byteCount = int64_t(width) * height * BytesPerPixel(format);
  if (byteCount > INT32_MAX) {
    Report(TextureLocation, "%dx%d %s does not fit in 32 bits of bytes, no texture made", width, height,
           typeName.c_str());
    return;
  }
  if (!gResourceManager) {
    Report(TextureLocation, "graphics are not started, no texture made");
    return;
  }
  std::vector<uint8_t> decoded = Base64Decode(base64);
  if (int64_t(decoded.size()) < byteCount) {
    Report(TextureLocation, "\"base64\" holds %zu bytes, %lld needed, no texture made", decoded.size(),
           static_cast<long long>(byteCount));
    return;
  }
  uint8_t* pixels = new uint8_t[byteCount > 0 ? byteCount : 1];
  std::copy(decoded.begin(), decoded.begin() + byteCount, pixels);
  node->SetValue(gResourceManager->CreateTexture(width, height, format, pixels));
}

void JSONDeserializer::DeserializeStaticMeshNode(const Value& record, StaticMeshNode* node) {
  int32_t mask, vertexCount;
  const char* member = nullptr;
  Problem problem = nullptr;
  auto read = [&](const char* name, auto& out) {
    if (!problem && (problem = ReadMember(record, name, out))) member = name;
  };
  read("format", mask);
  read("vertexcount", vertexCount);
  const Value* vertices = FindMember(record, "vertices");
  if (!problem && (!vertices || !vertices->IsArray())) {
    member = "vertices";
    problem = vertices ? "is not an array" : "is missing";
  }
  if (problem) {
    Report(MeshLocation, "\"%s\" %s, no buffer made", member, problem);
    return;
  }
  if (mask < 1 || mask > 15) {
    Report(MeshLocation, "\"format\" %d is not a mask of bits 0 to 3, no buffer made", mask);
    return;
  }
  if (vertexCount < 0) {
    Report(MeshLocation, "\"vertexcount\" %d is negative, no buffer made", vertexCount);
    return;
  }
  if (!gResourceManager) {
    Report(MeshLocation, "graphics are not started, no buffer made");
    return;
  }
  const VertexFormat* format = gResourceManager->GetVertexFormat(mask);
  int64_t floatCount = int64_t(vertexCount) * format->stride / 4;
  if (floatCount * 4 > INT32_MAX) {
    Report(MeshLocation, "%d vertices do not fit in 32 bits of bytes, no buffer made", vertexCount);
    return;
  }
  // Short "vertices" arrays are zero-filled, so a tiny record could otherwise
  // ask for gigabytes.
  constexpr int64_t MaxMeshBytes = int64_t{256} << 20;
  if (floatCount * 4 > MaxMeshBytes) {
    Report(MeshLocation, "%d vertices exceed the 256 MiB mesh limit, no buffer made", vertexCount);
    return;
  }
  if (int64_t(vertices->Size()) > floatCount) {
    Report(MeshLocation, "\"vertices\" holds %u numbers, %lld expected, no buffer made", vertices->Size(),
           static_cast<long long>(floatCount));
    return;
  }
  std::vector<float> data(static_cast<size_t>(floatCount), 0.0f);
  for (SizeType i = 0; i < vertices->Size(); ++i) {
    if (Problem bad = ReadValue((*vertices)[i], data[i])) {
      Report(MeshLocation, "\"vertices\"[%u] %s, no buffer made", i, bad);
      return;
    }
  }
  VertexBuffer* buffer = gResourceManager->CreateVertexBuffer();
  buffer->SetVertexCount(format, static_cast<uint32_t>(vertexCount));
  if (vertexCount > 0) buffer->UploadVertices(data.data());
  node->SetVertexBuffer(buffer);
}

void JSONDeserializer::DeserializeStubNode(const Value& record, StubNode* node) {
  std::string source;
  if (Problem problem = ReadMember(record, "source", source))
    Report(StubLocation, "\"source\" %s, member skipped", problem);
  else
    node->SetSource(source);
}

void JSONDeserializer::DeserializePassNode(const Value& record, Pass* pass) {
  // Optional: documents may give a pass its own render state.
  const Value* state = FindMember(record, "renderstate");
  if (!state) return;
  if (!state->IsObject()) {
    Report(RenderStateLocation, "\"renderstate\" is not an object, member skipped");
    return;
  }
  RenderState renderState = pass->renderState;
  const Value* depthTest = FindMember(*state, "depthtest");
  const Value* cull = FindMember(*state, "cull");
  const Value* blend = FindMember(*state, "blend");
  Problem problem = nullptr;
  const char* member = nullptr;
  if (depthTest && (problem = ReadValue(*depthTest, renderState.depthTest))) member = "depthtest";
  if (!problem && cull && (problem = ReadValue(*cull, renderState.cullMode))) member = "cull";
  if (!problem && blend && (problem = ReadValue(*blend, renderState.blendMode))) member = "blend";
  if (problem) {
    Report(RenderStateLocation, "\"renderstate\": \"%s\" %s, member skipped", member, problem);
    return;
  }
  pass->renderState = renderState;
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
