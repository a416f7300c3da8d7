// The class payloads of document records: each node class with members of
// its own (values, spline points, texture pixels, mesh vertices, stub source,
// a pass's render state) has its reader here, run by the first pass right
// after the node is made.
#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/Logger.h"
#include "drawing/ResourceManager.h"
#include "drawing/Texture.h"
#include "loader/Base64.h"
#include "loader/JSONDeserializer.h"
#include "loader/JSONReads.h"
#include "nodes/SSpline.h"
#include "render/MeshNode.h"
#include "render/Pass.h"
#include "shaders/StubNode.h"

using rapidjson::SizeType;
using rapidjson::Value;

namespace {

const wchar_t* const FloatNodeLocation = L"[JSONDeserializer::DeserializeFloatNode():71]: ";
const wchar_t* const Vec3NodeLocation = L"[JSONDeserializer::DeserializeVec3Node():78]: ";
const wchar_t* const Vec4NodeLocation = L"[JSONDeserializer::DeserializeVec4Node():85]: ";
const wchar_t* const SplineLocation = L"[JSONDeserializer::DeserializeSplineNode():96]: ";
const wchar_t* const TextureLocation = L"[JSONDeserializer::DeserializeTextureNode():172]: ";
const wchar_t* const MeshLocation = L"[JSONDeserializer::DeserializeStaticMeshNode():190]: ";
const wchar_t* const StubLocation = L"[JSONDeserializer::DeserializeStubNode():205]: ";
const wchar_t* const RenderStateLocation = L"[JSONDeserializer::DeserializePassNode():215]: ";

// The texture formats documents can name.
int32_t TextureFormatByName(const std::string& name) {
  // The match is exact, including case; any other name gives -1.
  if (name == "RGBA8") return RGBA8;
  if (name == "RGBA16") return RGBA16;
  if (name == "RGBA16F") return RGBA16F;
  if (name == "RGBA32F") return RGBA32F;
  return -1;
}

}  // namespace

// Kind fixes ValueType, and that type picks the ReadValue overload: a plain number for a
// FloatNode, an object with x, y and z for a Vec3Node. value starts uninitialized and is handed to
// the node only after a successful read, so on a problem the node keeps the value it was made
// with.
template <NodeType Kind>
void JSONDeserializer::DeserializeValueNode(const Value& record, StaticValueNode<Kind>* node, const wchar_t* location) {
  typename StaticValueNode<Kind>::ValueType value;
  if (Problem problem = ReadMember(record, "value", value))
    Report(location, "\"value\" %s, member skipped", problem);
  else
    node->SetValue(value);
}

// Picks the reader by the exact dynamic type. typeid does not match base classes, so a class
// derived from one of these would fall through and needs a branch of its own; the exact match is
// also what makes each static_cast valid. node must not be null. A Document has no members read
// here; it is just remembered as root, and a later Document record would replace an earlier one.
void JSONDeserializer::DeserializePayload(const Value& record, Node* node) {
  const std::type_info& type = typeid(*node);
  if (type == typeid(FloatNode))
    DeserializeValueNode(record, static_cast<FloatNode*>(node), FloatNodeLocation);
  else if (type == typeid(Vec3Node))
    DeserializeValueNode(record, static_cast<Vec3Node*>(node), Vec3NodeLocation);
  else if (type == typeid(Vec4Node))
    DeserializeValueNode(record, static_cast<Vec4Node*>(node), Vec4NodeLocation);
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

// Collects the good points first and hands them to the spline in one call. A bad point is reported
// and left out while the rest still load, whereas a missing or non-array "points" leaves the
// spline as it was.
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
    // names and members run in parallel, so an entry added here needs a larger members array and a
    // Read of its own. data() can serve as a C string because these views cover whole literals.
    static constexpr std::string_view names[] = {"time", "value", "autotangent", "breakpoint", "linear"};
    const Value* members[5];
    FindMembers(point, names, members);
    // Uninitialized until read: after a problem the remaining Read calls do nothing, so these may
    // be used only once reads.problem has been found null.
    float time, value;
    bool autotangent, breakpoint, linear;
    MemberReads reads;
    reads.Read(names[0].data(), members[0], time);
    reads.Read(names[1].data(), members[1], value);
    reads.Read(names[2].data(), members[2], autotangent);
    reads.Read(names[3].data(), members[3], breakpoint);
    reads.Read(names[4].data(), members[4], linear);
    if (reads.problem) {
      Report(SplineLocation, "\"points\"[%u]: \"%s\" %s, point skipped", i, reads.member, reads.problem);
      continue;
    }
    // The two zeros are the in and out tangents, which documents do not give; AppendPoints works
    // out the automatic ones. The flags go in as linear, autotangent, breakpoint, which is not the
    // order they were read in, and as three bools the compiler would not notice a swap.
    read.push_back({time, value, 0, 0, linear, autotangent, breakpoint});
  }
  // One call for the whole list means one change announcement, and points already in time order
  // avoid the one-by-one insertion. An empty list changes nothing.
  spline->AppendPoints(read);
}

// Runs the cheap checks before decoding and allocates the pixel buffer last, so each early return
// leaves the node untouched with nothing to free.
void JSONDeserializer::DeserializeTextureNode(const Value& record, TextureNode* node) {
  int32_t width, height;
  std::string typeName, base64;
  MemberReads reads;
  reads.Read(record, "width", width);
  reads.Read(record, "height", height);
  reads.Read(record, "type", typeName);
  reads.Read(record, "base64", base64);
  if (reads.problem) {
    Report(TextureLocation, "\"%s\" %s, no texture made", reads.member, reads.problem);
    return;
  }
  int32_t format = TextureFormatByName(typeName);
  if (format < 0) Log(Error, TextureLocation, "Unknown texture type: %s", typeName.c_str());
  // Zero is allowed in either direction. The upper limit also keeps the 64-bit product below from
  // overflowing.
  if (width < 0 || height < 0 || width > 16384 || height > 16384) {
    Report(TextureLocation, "size %dx%d is out of range, no texture made", width, height);
    return;
  }
  // Widened before multiplying, since the size limits alone do not keep the result within 32 bits:
  // 16384 x 16384 is 268435456 pixels, and at 8 bytes each that makes 2147483648, one more than
  // INT32_MAX.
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
  // Too few bytes are refused, because the copy below reads exactly byteCount of them. Surplus
  // bytes are ignored.
  if (int64_t(decoded.size()) < byteCount) {
    Report(TextureLocation, "\"base64\" holds %zu bytes, %lld needed, no texture made", decoded.size(),
           static_cast<long long>(byteCount));
    return;
  }
  // A texture with a zero side still gets a one-byte buffer. The array is not freed here; its
  // pointer goes on to CreateTexture.
  uint8_t* pixels = new uint8_t[byteCount > 0 ? byteCount : 1];
  std::copy(decoded.begin(), decoded.begin() + byteCount, pixels);
  node->SetValue(gResourceManager->CreateTexture(width, height, format, pixels));
}

// Validates the counts and converts the numbers before it creates a buffer, so a refused record
// leaves no half-filled buffer behind and the node keeps what it had.
void JSONDeserializer::DeserializeStaticMeshNode(const Value& record, StaticMeshNode* node) {
  int32_t mask, vertexCount;
  MemberReads reads;
  reads.Read(record, "format", mask);
  reads.Read(record, "vertexcount", vertexCount);
  const Value* vertices = FindMember(record, "vertices");
  // Goes through reads so that it shares the one message below. An earlier problem with "format"
  // or "vertexcount" takes precedence.
  if (!reads.problem && (!vertices || !vertices->IsArray())) {
    reads.member = "vertices";
    reads.problem = vertices ? "is not an array" : "is missing";
  }
  if (reads.problem) {
    Report(MeshLocation, "\"%s\" %s, no buffer made", reads.member, reads.problem);
    return;
  }
  // Bits 0 to 3 give the masks 1 to 15; 0 would describe a vertex with no attributes.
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
  // stride is in bytes and a float takes 4, so 100 vertices of a 32-byte stride need 800 floats.
  // The 64-bit product lets the limits below see the true size instead of a wrapped one.
  int64_t floatCount = int64_t(vertexCount) * format->stride / 4;
  if (floatCount * 4 > INT32_MAX) {
    Report(MeshLocation, "%d vertices do not fit in 32 bits of bytes, no buffer made", vertexCount);
    return;
  }
  // Short "vertices" arrays are zero-filled, so a tiny record could otherwise
  // ask for gigabytes.
  constexpr int64_t MaxMeshBytes = int64_t{256} << 20;
  // Exactly 256 MiB, or 67108864 floats, still passes. This has to come before the data vector is
  // allocated.
  if (floatCount * 4 > MaxMeshBytes) {
    Report(MeshLocation, "%d vertices exceed the 256 MiB mesh limit, no buffer made", vertexCount);
    return;
  }
  // Surplus numbers are refused rather than cut off, which also keeps data[i] in range in the loop
  // below.
  if (int64_t(vertices->Size()) > floatCount) {
    Report(MeshLocation, "\"vertices\" holds %u numbers, %lld expected, no buffer made", vertices->Size(),
           static_cast<long long>(floatCount));
    return;
  }
  // Zeros stand in for numbers the array leaves out: 800 expected and 600 given makes the last 200
  // zero.
  std::vector<float> data(static_cast<size_t>(floatCount), 0.0f);
  for (SizeType i = 0; i < vertices->Size(); ++i) {
    if (Problem bad = ReadValue((*vertices)[i], data[i])) {
      Report(MeshLocation, "\"vertices\"[%u] %s, no buffer made", i, bad);
      return;
    }
  }
  VertexBuffer* buffer = gResourceManager->CreateVertexBuffer();
  // The format and count are set before the upload, which passes no size of its own. With no
  // vertices the node still receives a buffer, and the upload is skipped because the empty vector
  // has no data to point at.
  buffer->SetVertexCount(format, static_cast<uint32_t>(vertexCount));
  if (vertexCount > 0) buffer->UploadVertices(data.data());
  node->SetVertexBuffer(buffer);
}

// A refused source leaves the node's own source in place. An empty string is accepted and set like
// any other text.
void JSONDeserializer::DeserializeStubNode(const Value& record, StubNode* node) {
  std::string source;
  if (Problem problem = ReadMember(record, "source", source)) {
    Report(StubLocation, "\"source\" %s, member skipped", problem);
    return;
  }
  // A \u0000 escape would cut the text where the stub parser reads it as a C
  // string: the same refusal as a stub file holding a NUL byte.
  size_t nul = source.find('\0');
  if (nul != std::string::npos) {
    Report(StubLocation, "\"source\" holds a NUL character at byte %zu, member skipped", nul);
    return;
  }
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
  // Works on a copy so the change is all or nothing: a good "depthtest" followed by a bad "blend"
  // leaves the pass as it was. Members left out keep the pass's current settings, so an empty
  // object changes nothing.
  RenderState renderState = pass->renderState;
  MemberReads reads;
  reads.ReadIfPresent(*state, "depthtest", renderState.depthTest);
  reads.ReadIfPresent(*state, "cull", renderState.cullMode);
  reads.ReadIfPresent(*state, "blend", renderState.blendMode);
  if (reads.problem) {
    Report(RenderStateLocation, "\"renderstate\": \"%s\" %s, member skipped", reads.member, reads.problem);
    return;
  }
  pass->renderState = renderState;
}
