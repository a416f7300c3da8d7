// A DrawingAPI that talks to no device: it records every call with its
// arguments and hands out increasing handles (1, 2, 3, ... shared by every
// kind of object). Buffers get real storage so Map* returns writable memory.
// For tests and benchmarks of the layers above the drawing object; header-only
// so that bench executables need nothing beyond the engine.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "drawing/DrawingAPI.h"

// One recorded call in a form tests can compare and print. Bools are stored as 0 or 1 and unsigned
// values are widened, so a colour of 0xFFFFFFFF reads 4294967295 and not -1.
struct DrawingCall {
  std::string operation;
  std::vector<int64_t> arguments;  // integers, flags and handles in call order
  std::vector<float> values;       // SetUniform's floats, SetViewport's depth range
  std::string text;                // CreateShaderFromSource's vertex source

  // Compares all four fields, floats exactly, so an expected call must also give the values and
  // text that were recorded.
  friend bool operator==(const DrawingCall&, const DrawingCall&) = default;
};

// How GoogleTest shows a call in a failure message.
inline void PrintTo(const DrawingCall& call, std::ostream* out) {
  *out << call.operation << '(';
  // A viewport of 64 by 64 with depth 0 to 1 prints as SetViewport(0, 0, 64, 64, 0, 1). The text
  // field isn't printed, so two shader calls that differ just in their source look alike here.
  for (size_t i = 0; i < call.arguments.size(); ++i) *out << (i ? ", " : "") << call.arguments[i];
  for (float value : call.values) *out << ", " << value;
  *out << ')';
}

// Methods that make a texture, framebuffer, buffer or timer query record the new handle as the
// last argument, after the caller's own. CreateShaderFromSource differs: it records before a
// handle exists, so tests read that handle from the returned program.
class RecordingDrawing : public DrawingAPI {
 public:
  // Returned (with a fresh handle) by CreateShaderFromSource, unless
  // failShaders is set, in which case it returns none.
  ShaderProgram nextProgram;
  bool failShaders = false;
  // When false, nothing is recorded (benchmarks of the layers above).
  bool recording = true;
  // What GetShaderLanguage reports: the ES one makes the layers above take
  // the paths of the ES backend.
  ShaderLanguage language = ShaderLanguage::Glsl450;

  // Nothing in this class empties the list; a test that cares about one step alone clears it
  // before that step.
  std::vector<DrawingCall> calls;
  // Storage of every live vertex and index buffer.
  std::map<uint32_t, std::vector<uint8_t>> buffers;
  // Every device object made and not yet destroyed (programs, buffers,
  // textures, framebuffers), kept whether recording or not.
  std::set<uint32_t> liveObjects;

  // The calls of one operation, in order.
  std::vector<DrawingCall> CallsOf(const std::string& operation) const {
    // Returns copies, so the result stays usable while further calls are recorded or the list is
    // cleared.
    std::vector<DrawingCall> found;
    for (const DrawingCall& call : calls)
      if (call.operation == operation) found.push_back(call);
    return found;
  }
  size_t Count(const std::string& operation) const { return CallsOf(operation).size(); }
  // The operation names in call order.
  std::vector<std::string> Operations() const {
    std::vector<std::string> names;
    for (const DrawingCall& call : calls) names.push_back(call.operation);
    return names;
  }

  // Recorded and nothing more: buffers, live objects and the handle counter keep their state.
  void ResetState() override { Record("ResetState", {}); }
  // Not recorded, so asking for the language never shows up among the calls.
  ShaderLanguage GetShaderLanguage() const override { return language; }

  std::unique_ptr<ShaderProgram> CreateShaderFromSource(const char* vertexSource,
                                                        const char* fragmentSource) override {
    // The text holds both sources, the vertex one first, with a line of two dashes between them.
    // It is recorded before the failure check, so failed attempts are counted too. Neither pointer
    // may be null.
    Record("CreateShaderFromSource", {}, {}, std::string(vertexSource) + "\n--\n" + fragmentSource);
    // Leaves before a handle is taken, so a failed shader doesn't shift the numbers of later
    // objects.
    if (failShaders) return nullptr;
    // Copies the template, so what the test put in nextProgram reaches every program made, and
    // just the handle differs.
    auto program = std::make_unique<ShaderProgram>(nextProgram);
    program->program = NewHandle();
    liveObjects.insert(program->program);
    return program;
  }
  void SetShaderProgram(uint32_t program) override { Record("SetShaderProgram", {program}); }
  void SetUniform(int32_t location, int32_t valueType, const float* value) override {
    // Types 0 to 3 carry one to four floats and type 5 carries 16: type 2 copies 3. For other
    // types, such as 4, the call is recorded with no values. The caller's array must hold at least
    // that many floats.
    size_t count = valueType >= 0 && valueType <= 3 ? valueType + 1 : valueType == 5 ? 16 : 0;
    // Goes round Record because the number of floats is known only at run time and an initializer
    // list can't be built from a pointer. It therefore has to test recording itself.
    if (recording) calls.push_back({"SetUniform", {location, valueType}, std::vector<float>(value, value + count), {}});
  }
  void DestroyShaderProgram(uint32_t program) override {
    // Erasing an unknown handle does nothing, so a double destroy passes quietly here but appears
    // twice in the calls.
    liveObjects.erase(program);
    Record("DestroyShaderProgram", {program});
  }

  uint32_t CreateVertexBuffer(uint32_t size) override { return CreateBuffer("CreateVertexBuffer", size); }
  void DestroyVertexBuffer(uint32_t buffer) override { DestroyBuffer("DestroyVertexBuffer", buffer); }
  // The pointer leads straight into the buffer's storage. Nothing in this class resizes that
  // storage, so the pointer holds until the buffer is destroyed; unmapping doesn't end it.
  void* MapVertexBuffer(uint32_t buffer) override { return MapBuffer("MapVertexBuffer", buffer); }
  void UnmapVertexBuffer(uint32_t buffer) override { Record("UnmapVertexBuffer", {buffer}); }
  void WriteVertexBuffer(uint32_t buffer, uint32_t offset, uint32_t size, const void* data) override {
    Record("WriteVertexBuffer", {buffer, offset, size});
    auto found = buffers.find(buffer);
    // The sum is taken in 64 bits so that a large offset can't wrap round to a small one. In a 64
    // byte buffer, 4 bytes at offset 60 are copied, while 8 bytes there would reach 68 and are
    // dropped. A dropped write, or one to an unknown buffer, is still recorded.
    if (found != buffers.end() && uint64_t(offset) + size <= found->second.size())
      std::memcpy(found->second.data() + offset, data, size);
  }
  std::unique_ptr<AttributeMapper> CreateAttributeMapper(const std::vector<VertexFormatEntry>& entries,
                                                         const std::vector<AttributeInfo>& attributes,
                                                         int32_t stride) override {
    // Only the two list sizes and the stride are kept, not the entries themselves. The mapper
    // returned is default constructed and tells nothing about the match.
    Record("CreateAttributeMapper",
           {static_cast<int64_t>(entries.size()), static_cast<int64_t>(attributes.size()), stride});
    return std::make_unique<AttributeMapper>();
  }
  void SetVertexBuffer(uint32_t buffer) override { Record("SetVertexBuffer", {buffer}); }
  void EnableVertexAttribute(int32_t location, int32_t valueType, int32_t offset, int32_t stride) override {
    Record("EnableVertexAttribute", {location, valueType, offset, stride});
  }
  uint32_t CreateIndexBuffer(uint32_t size) override { return CreateBuffer("CreateIndexBuffer", size); }
  void DestroyIndexBuffer(uint32_t buffer) override { DestroyBuffer("DestroyIndexBuffer", buffer); }
  void* MapIndexBuffer(uint32_t buffer) override { return MapBuffer("MapIndexBuffer", buffer); }
  void UnmapIndexBuffer(uint32_t buffer) override { Record("UnmapIndexBuffer", {buffer}); }
  void SetIndexBuffer(uint32_t buffer) override { Record("SetIndexBuffer", {buffer}); }

  // The mapper isn't part of the record, so tests can't tell from this call which one was used.
  // The same goes for RenderMesh.
  void RenderIndexedMesh(uint32_t indexBuffer, uint32_t indexCount, uint32_t vertexBuffer, const AttributeMapper&,
                         int32_t primitive) override {
    Record("RenderIndexedMesh", {indexBuffer, indexCount, vertexBuffer, primitive});
  }
  void RenderMesh(uint32_t vertexBuffer, uint32_t vertexCount, const AttributeMapper&, int32_t primitive) override {
    Record("RenderMesh", {vertexBuffer, vertexCount, primitive});
  }
  void RenderInstanced(uint32_t indexBuffer, uint32_t count, int32_t primitive, uint32_t instances) override {
    Record("RenderInstanced", {indexBuffer, count, primitive, instances});
  }

  uint32_t CreateTexture(int32_t width, int32_t height, int32_t format, bool multisample, bool repeat) override {
    // Taken ahead of Record so that the handle can be among the arguments.
    uint32_t handle = NewHandle();
    liveObjects.insert(handle);
    Record("CreateTexture", {width, height, format, multisample, repeat, handle});
    return handle;
  }
  uint32_t CreateRenderTargetTexture(int32_t width, int32_t height, int32_t format, bool multisample) override {
    uint32_t handle = NewHandle();
    liveObjects.insert(handle);
    Record("CreateRenderTargetTexture", {width, height, format, multisample, handle});
    return handle;
  }
  void DestroyTexture(uint32_t texture) override {
    liveObjects.erase(texture);
    Record("DestroyTexture", {texture});
  }
  // The pixels are neither read nor kept, so a test can check the size and format of an upload but
  // not its content.
  void UploadTextureData(uint32_t texture, int32_t width, int32_t height, int32_t format, const void*) override {
    Record("UploadTextureData", {texture, width, height, format});
  }
  void UpdateTextureRegion(uint32_t texture, const TextureRegion& region, int32_t format, const void*) override {
    // The region is flattened into its four numbers, between the texture and the format.
    Record("UpdateTextureRegion", {texture, region.x, region.y, region.width, region.height, format});
  }
  void SetTexture(int32_t location, uint32_t texture, uint32_t unit, bool multisample) override {
    Record("SetTexture", {location, texture, unit, multisample});
  }

  uint32_t CreateFramebuffer(uint32_t depthTexture, uint32_t colorTexture, bool twoTargets,
                             bool multisample) override {
    uint32_t handle = NewHandle();
    liveObjects.insert(handle);
    Record("CreateFramebuffer", {depthTexture, colorTexture, twoTargets, multisample, handle});
    return handle;
  }
  void DestroyFramebuffer(uint32_t framebuffer) override {
    liveObjects.erase(framebuffer);
    Record("DestroyFramebuffer", {framebuffer});
  }
  void SetFramebuffer(uint32_t framebuffer) override { Record("SetFramebuffer", {framebuffer}); }

  void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, float depthNear, float depthFar) override {
    Record("SetViewport", {x, y, width, height}, {depthNear, depthFar});
  }
  void SetRenderState(const RenderState& state) override {
    // The state is flattened in the order depth test, cull mode, blend mode; expected calls must
    // list it that way.
    Record("SetRenderState", {state.depthTest, state.cullMode, state.blendMode});
  }
  void Clear(bool clearColor, bool clearDepth, uint32_t color) override {
    Record("Clear", {clearColor, clearDepth, color});
  }
  void ClearRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color) override {
    Record("ClearRectangle", {x, y, width, height, color});
  }
  // Reads as opaque grey.
  void ReadPixels(uint32_t framebuffer, int32_t width, int32_t height, uint8_t* rgba) override {
    Record("ReadPixels", {framebuffer, width, height});
    // Widened before multiplying, so the product isn't taken in 32 bits. Width and height must not
    // be negative, and rgba must have room for 4 bytes a pixel: 16 for a 2 by 2 image.
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
      rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = 128;
      rgba[4 * i + 3] = 255;
    }
  }
  void Finish() override { Record("Finish", {}); }
  void BlitFramebuffer(uint32_t source, uint32_t destination, int32_t sourceWidth, int32_t sourceHeight,
                       int32_t destinationWidth, int32_t destinationHeight) override {
    Record("BlitFramebuffer", {source, destination, sourceWidth, sourceHeight, destinationWidth, destinationHeight});
  }
  void PresentFramebuffer(uint32_t source, int32_t sourceWidth, int32_t sourceHeight, int32_t windowWidth,
                          int32_t windowHeight) override {
    Record("PresentFramebuffer", {source, sourceWidth, sourceHeight, windowWidth, windowHeight});
  }

  // Timer queries: each reads as ready with timerNanoseconds once asked for.
  uint64_t timerNanoseconds = 1000;
  uint32_t CreateTimerQuery() override {
    uint32_t handle = NewHandle();
    liveObjects.insert(handle);
    Record("CreateTimerQuery", {handle});
    return handle;
  }
  void DestroyTimerQuery(uint32_t query) override {
    liveObjects.erase(query);
    Record("DestroyTimerQuery", {query});
  }
  void BeginTimerQuery(uint32_t query) override { Record("BeginTimerQuery", {query}); }
  void EndTimerQuery() override { Record("EndTimerQuery", {}); }
  // The query isn't checked: one that was never begun, or is already destroyed, also reads as
  // ready with the same time.
  TimerResult ReadTimerQuery(uint32_t query, uint64_t& nanoseconds) override {
    Record("ReadTimerQuery", {query});
    nanoseconds = timerNanoseconds;
    return TimerResult::Ready;
  }
  bool TimingDisturbed() override {
    Record("TimingDisturbed", {});
    return false;
  }

 private:
  // Incremented before use, so the first handle is 1. Handles aren't reused after a destroy, which
  // lets a test tell an old object from its replacement.
  uint32_t lastHandle = 0;

  uint32_t NewHandle() { return ++lastHandle; }

  // Takes initializer lists so that nothing is allocated while not recording.
  void Record(const char* operation, std::initializer_list<int64_t> arguments,
              std::initializer_list<float> values = {}, std::string_view text = {}) {
    // The vectors and the string are built inside the condition; with recording off, the lists and
    // the view cost no heap memory.
    if (recording) calls.push_back({operation, arguments, values, std::string(text)});
  }

  uint32_t CreateBuffer(const char* operation, uint32_t size) {
    uint32_t handle = NewHandle();
    // Storage starts zeroed. A size of 0 still makes a live buffer, though mapping it gives null.
    buffers[handle].assign(size, 0);
    liveObjects.insert(handle);
    Record(operation, {size, handle});
    return handle;
  }
  void DestroyBuffer(const char* operation, uint32_t buffer) {
    // Frees the storage, so pointers obtained by mapping this buffer dangle from here on.
    buffers.erase(buffer);
    liveObjects.erase(buffer);
    Record(operation, {buffer});
  }
  void* MapBuffer(const char* operation, uint32_t buffer) {
    Record(operation, {buffer});
    auto found = buffers.find(buffer);
    // Null for an unknown buffer as well as an empty one; the empty case is spelled out because
    // data() of an empty vector need not be null.
    return found == buffers.end() || found->second.empty() ? nullptr : found->second.data();
  }
};
