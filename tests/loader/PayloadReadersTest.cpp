// Embedded payloads: base64 decoding, texture, static mesh, stub and pass
// render-state records read by the loader (against the recording drawing
// object), every rejected payload, and texture bytes read back from the device.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "drawing/ResourceManager.h"
#include "loader/Base64.h"
#include "loader/JSONDeserializer.h"
#include "render/Graphics.h"
#include "render/MeshNode.h"
#include "render/Pass.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "support/NodeTracker.h"
#include "support/RecordingGraphics.h"

namespace {

// Copies the decoded bytes into a string so the cases can compare them with plain literals. The
// iterator pair keeps zero bytes, which a C string would cut off.
std::string Decoded(std::string_view text) {
  std::vector<uint8_t> bytes = Base64Decode(text);
  return std::string(bytes.begin(), bytes.end());
}

// The test's own encoder, to write payloads from bytes.
std::string Encode(const std::vector<uint8_t>& bytes) {
  // The position of a character in this string is the 6-bit value it stands for, so the order must
  // not change.
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // Each pass packs up to three bytes into the top of a 24-bit group; bytes past the end stay
  // zero. One remaining byte gives two characters and two '=', two give three characters and one
  // '='. For the single byte 77 the group is 0x4D0000, its first two 6-bit values are 19 and 16,
  // and the text is "TQ==".
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = uint32_t(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= uint32_t(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= bytes[i + 2];
    size_t characters = std::min<size_t>(bytes.size() - i, 3) + 1;
    for (size_t k = 0; k < 4; ++k) text += k < characters ? alphabet[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return text;
}

// Neighbouring bytes differ, and since 7 is odd no value repeats within 256 bytes: 1, 8, 15 and so
// on, wrapping at 256. A shifted or misplaced byte therefore shows up in a comparison.
std::vector<uint8_t> Counting(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(i * 7 + 1);
  return bytes;
}

// The sizes are 64-bit so that a case can write a number too large for the loader's 32-bit fields.
// The strings are pasted in without escaping, so a caller that wants a line break in the payload
// must pass the JSON escape, a backslash followed by n.
std::string TextureRecord(int64_t width, int64_t height, const std::string& type, const std::string& base64) {
  return R"({"node": "Texture", "id": 2, "width": )" + std::to_string(width) + R"(, "height": )" +
         std::to_string(height) + R"(, "type": ")" + type + R"(", "base64": ")" + base64 + "\"}";
}

// The record under test, then a float record that must still load.
std::string Document(const std::string& record) {
  // The record under test comes first, so it is record 0 in the logged errors and node 0 in the
  // tracker. It should not use id 3, which the float has.
  return R"({"nodes": [)" + record + R"(, {"node": "Float", "id": 3, "value": 7}]})";
}

// Fixture for the tests that load one record against the recording drawing object. It keeps track
// of the nodes the load creates, and of the logged lines, so that a test can look at both
// afterwards.
class PayloadTest : public RecordingGraphicsTest {
 protected:
  void TearDown() override {
    // Textures go first, because the pointers to them are read out of the nodes that are destroyed
    // next, and both steps come before the base class ends its own setup. A rejected record leaves
    // a null pointer in its node, and that is passed on here too.
    for (Node* node : tracker.Nodes())
      if (auto* texture = dynamic_cast<TextureNode*>(node)) gResourceManager->DestroyTexture(*texture->GetValue());
    tracker.DestroyNodes();
    RecordingGraphicsTest::TearDown();
  }

  // Loads the record (and the float after it); the record's node.
  Node* Load(const std::string& record) {
    LoadDocument(Document(record).c_str());
    // An ASSERT macro needs a function returning void, so the count is checked with EXPECT and the
    // function then leaves by hand before indexing. The count covers the whole test, so this can
    // be called once per test.
    EXPECT_EQ(tracker.Nodes().size(), 2u);
    if (tracker.Nodes().size() != 2) return nullptr;
    EXPECT_EQ(*static_cast<FloatNode*>(tracker.Nodes()[1])->GetValue(), 7.0f) << "loading went on";
    return tracker.Nodes()[0];
  }
  Texture* LoadTexture(const std::string& record) {
    // Null means either that the node is of another kind or that it holds no texture; the callers
    // treat both as a failure.
    auto* node = dynamic_cast<TextureNode*>(Load(record));
    return node ? *node->GetValue() : nullptr;
  }
  VertexBuffer* LoadMesh(const std::string& record) {
    auto* node = dynamic_cast<StaticMeshNode*>(Load(record));
    return node ? node->GetVertexBuffer() : nullptr;
  }
  std::vector<float> Vertices(const VertexBuffer* buffer) const {
    // Reads what the drawing object recorded for this handle; an unknown handle makes at() throw,
    // which fails the test. The contents are expected to be whole floats, and memcpy avoids
    // reading a byte array through a float pointer.
    const std::vector<uint8_t>& bytes = drawing->buffers.at(buffer->GetVertexBufferHandle());
    std::vector<float> floats(bytes.size() / 4);
    std::memcpy(floats.data(), bytes.data(), bytes.size());
    return floats;
  }

  NodeTracker tracker;
  LogCapture log;
};

}  // namespace

TEST(Base64, DecodesGroupsAndStopsAtTheFirstCharacterOutsideTheAlphabet) {
  // Decoding ends at the first foreign character and keeps the whole bytes gathered so far. In
  // "TW=Fu" only "TW" counts, 12 bits, which gives one byte. "T" alone has 6 bits and gives none.
  // "+A" is 62 then 0, bits 111110 000000, so the byte is 0xF8. In the literals, a hex escape runs
  // on through any hex digits that follow, so text after one must not begin with 0 to 9 or A to F.
  const std::pair<std::string, std::string> cases[] = {
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TQ==", "M"},
      {"TWFuTQ", "ManM"},
      {"T", ""},
      {"", ""},
      {"TWFu\nTWFu", "Man"},
      {"TWFu TWFu", "Man"},
      {"TW=Fu", "M"},
      {"TWFu\xc3\xa9TWFu", "Man"},
      {"////", "\xff\xff\xff"},
      {"+A", "\xf8"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Decoded(text), expected) << text;
  // Seven characters are one full group and three left over, whose 18 bits hold two whole bytes.
  EXPECT_EQ(Base64Decode("TWFuTWF").size(), 3u + 2u);  // 3 x (n / 4) + max(0, n mod 4 - 1)
}

namespace {

struct TextureFormatCase {
  const char* type;
  int32_t format;
  int32_t bytes;  // for 4 x 4 pixels
};
// GoogleTest finds this by argument lookup and uses it to show the parameter; otherwise it would
// print the raw bytes of the struct.
void PrintTo(const TextureFormatCase& c, std::ostream* out) { *out << c.type; }

// The base fixture already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second copy of that base.
class PayloadTextureFormats : public PayloadTest, public testing::WithParamInterface<TextureFormatCase> {};

}  // namespace

TEST_P(PayloadTextureFormats, TakeTheirBytesPerPixel) {
  const TextureFormatCase& c = GetParam();
  std::vector<uint8_t> bytes = Counting(size_t(c.bytes) + 5);  // surplus bytes are ignored
  // Drops what the fixture's setup recorded, so the upload expected below can only come from this
  // load.
  drawing->calls.clear();
  Texture* texture = LoadTexture(TextureRecord(4, 4, c.type, Encode(bytes)));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->format, c.format);
  // The size follows from the pixels, not from the payload: 4 x 4 RGBA8 needs 16 x 4 = 64 bytes
  // although 69 were decoded.
  EXPECT_EQ(texture->dataSize, c.bytes);
  EXPECT_EQ(std::memcmp(texture->pixels.get(), bytes.data(), size_t(c.bytes)), 0);
  // Comparing the whole list also proves that there was exactly one upload.
  EXPECT_EQ(drawing->CallsOf("UploadTextureData"),
            (std::vector<DrawingCall>{{"UploadTextureData", {texture->handle, 4, 4, c.format}, {}, {}}}));
  EXPECT_TRUE(log.Lines(Error).empty());
}

// The type doubles as the test name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PayloadTextureFormats,
                         testing::Values(TextureFormatCase{"RGBA8", RGBA8, 64}, TextureFormatCase{"RGBA16", RGBA16, 128},
                                         TextureFormatCase{"RGBA16F", RGBA16F, 128},
                                         TextureFormatCase{"RGBA32F", RGBA32F, 256}),
                         [](const testing::TestParamInfo<TextureFormatCase>& info) { return info.param.type; });

// Type names are matched by case, so "rgba8" is unknown. Unlike a rejected record, this one still
// yields a texture with its size, but with format -1 and no bytes.
TEST_F(PayloadTest, UnknownTextureTypeLogsAndMakesAFormatlessTexture) {
  Texture* texture = LoadTexture(TextureRecord(2, 2, "rgba8", ""));
  // The whole text is compared, prefix and its number included, so a change to either has to be
  // made here as well.
  ASSERT_EQ(log.Lines(Error), (std::vector<std::string>{
                          "[JSONDeserializer::DeserializeTextureNode():172]: Unknown texture type: rgba8"}));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->format, -1);
  EXPECT_EQ(texture->width, 2);
  EXPECT_EQ(texture->dataSize, 0);
  EXPECT_EQ(drawing->CallsOf("CreateTexture").at(0).arguments, (std::vector<int64_t>{2, 2, -1, 0, 0, texture->handle}));
}

namespace {

// One mesh record that loads, with the floats expected in the buffer, vertex after vertex.
struct MeshCase {
  const char* name;
  const char* record;
  std::vector<float> vertices;  // the buffer's contents
};
void PrintTo(const MeshCase& c, std::ostream* out) { *out << c.name; }

class PayloadMeshes : public PayloadTest, public testing::WithParamInterface<MeshCase> {};

const float Infinity = std::numeric_limits<float>::infinity();

}  // namespace

TEST_P(PayloadMeshes, VerticesFillTheBufferInOrder) {
  const MeshCase& c = GetParam();
  VertexBuffer* buffer = LoadMesh(c.record);
  ASSERT_NE(buffer, nullptr);
  // Stride times count must equal the byte size of the expected floats. For PositionAndTexCoord
  // that is 20 x 2 = 40 bytes, or ten floats.
  EXPECT_EQ(size_t(buffer->GetFormat()->stride) * buffer->GetVertexCount(), c.vertices.size() * sizeof(float));
  // The floats are compared exactly, which works because the cases use values a float holds
  // without rounding, and infinities compare equal to themselves. A NaN in a case would never
  // match.
  EXPECT_EQ(Vertices(buffer), c.vertices);
  EXPECT_TRUE(log.Lines(Error).empty());
}

// The format is a bit mask that decides how many floats a vertex has: 1 gives three, 3 gives five
// and 5 gives six.
INSTANTIATE_TEST_SUITE_P(
    Cases, PayloadMeshes,
    testing::Values(
        MeshCase{"PositionAndTexCoord", R"({"node": "Static Mesh", "id": 2, "format": 3, "vertexcount": 2,
                                           "vertices": [1, 2, 3, 0.25, 0.5, 4, 5, 6, 0.75, 1]})",
                 {1, 2, 3, 0.25f, 0.5f, 4, 5, 6, 0.75f, 1}},
        // A short array leaves zeros: the normal stays (0, 0, 0).
        MeshCase{"ShortArray", R"({"node": "Static Mesh", "id": 2, "format": 5, "vertexcount": 1, "vertices": [1, 2, 3]})",
                 {1, 2, 3, 0, 0, 0}},
        // Beyond the float range rounds to an infinity; the vertex is kept.
        MeshCase{"BeyondFloatRange",
                 R"({"node": "Static Mesh", "id": 2, "format": 1, "vertexcount": 1, "vertices": [1, -1e39, 1e300]})",
                 {1, -Infinity, Infinity}}),
    [](const testing::TestParamInfo<MeshCase>& info) { return info.param.name; });

// A count of zero is valid, not an error: the node gets a buffer object, but its device handle
// stays 0.
TEST_F(PayloadTest, AMeshOfNoVerticesMakesNoDeviceBuffer) {
  VertexBuffer* buffer = LoadMesh(R"({"node": "Static Mesh", "id": 2, "format": 15, "vertexcount": 0, "vertices": []})");
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->GetVertexCount(), 0u);
  EXPECT_EQ(buffer->GetVertexBufferHandle(), 0u);
}

// The test makes no parse call of its own, so metadata and slots found after the load must come
// from storing the source. The raw string leaves the backslashes for the JSON parser, which turns
// them into quotes and line breaks.
TEST_F(PayloadTest, StubSourceIsParsedAsSoonAsItIsStored) {
  Node* node = Load(R"({"node": "Stub", "id": 2, "source": ":name \"tint\"\n:returns void\n:param float uAmount\nSHADER {}\n"})");
  auto* stub = dynamic_cast<StubNode*>(node);
  ASSERT_NE(stub, nullptr);
  ASSERT_NE(stub->GetMetadata(), nullptr);
  EXPECT_EQ(stub->GetMetadata()->name, "tint");
  EXPECT_NE(stub->FindSlot("uAmount"), nullptr);
}

namespace {

// The expected state lists depth test, cull mode and blend mode in that order. A null error means
// that nothing may be logged.
struct RenderStateCase {
  const char* name;
  const char* renderState;  // the member's JSON, or empty for none
  RenderState expected;
  const char* error;
};
void PrintTo(const RenderStateCase& c, std::ostream* out) { *out << c.name << " " << c.renderState; }

class PayloadRenderStates : public PayloadTest, public testing::WithParamInterface<RenderStateCase> {};

}  // namespace

TEST_P(PayloadRenderStates, MembersAreEachOptional) {
  const RenderStateCase& c = GetParam();
  // An empty text leaves the member out altogether, which is a different case from an empty
  // object.
  std::string member = *c.renderState ? std::string(R"(, "renderstate": )") + c.renderState : "";
  auto* pass = dynamic_cast<Pass*>(Load(R"({"node": "Pass", "id": 2)" + member + "}"));
  ASSERT_NE(pass, nullptr);
  EXPECT_EQ(pass->renderState.depthTest, c.expected.depthTest);
  EXPECT_EQ(pass->renderState.cullMode, c.expected.cullMode);
  EXPECT_EQ(pass->renderState.blendMode, c.expected.blendMode);
  std::vector<std::string> errors = log.Lines(Error);
  ASSERT_EQ(errors.size(), c.error ? 1u : 0u);
  if (c.error) {
    // The record is named by its place in the array, 0 because Document puts it first, and by its
    // own id.
    EXPECT_EQ(errors[0], std::string("[JSONDeserializer::DeserializePassNode():215]: Record 0 (id 2): ") + c.error);
  }
}

// Members left out keep the defaults true, 2 and 2. One bad member discards the whole object:
// CullNotInteger has a valid "depthtest" of false, yet true is expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, PayloadRenderStates,
    testing::Values(
        RenderStateCase{"None", "", {true, 2, 2}, nullptr},
        RenderStateCase{"Every", R"({"depthtest": false, "cull": 0, "blend": 1})", {false, 0, 1}, nullptr},
        RenderStateCase{"BlendOnly", R"({"blend": 0})", {true, 2, 0}, nullptr},
        RenderStateCase{"Empty", R"({})", {true, 2, 2}, nullptr},
        RenderStateCase{"CullNotInteger", R"({"depthtest": false, "cull": "none"})", {true, 2, 2},
                        "\"renderstate\": \"cull\" is not an integer, member skipped"},
        RenderStateCase{"DepthTestNotBoolean", R"({"depthtest": 0})", {true, 2, 2},
                        "\"renderstate\": \"depthtest\" is not a boolean, member skipped"},
        RenderStateCase{"NotAnObject", R"([false, 2, 0])", {true, 2, 2}, "\"renderstate\" is not an object, member skipped"}),
    [](const testing::TestParamInfo<RenderStateCase>& info) { return info.param.name; });

namespace {

// A record that must leave its node without content, and the errors it must log.
struct Rejected {
  const char* name;
  std::string record;
  // Only the ends are listed, so most cases do not depend on the prefix of the message. The number
  // of entries must match the number of logged errors.
  std::vector<std::string> errors;  // each the end of one error line, in order
};
void PrintTo(const Rejected& c, std::ostream* out) { *out << c.name; }

std::string Mesh(const std::string& members) { return R"({"node": "Static Mesh", "id": 2, )" + members + "}"; }

// Built by a function because the records are put together at run time by TextureRecord, Encode
// and Mesh.
std::vector<Rejected> RejectedCases() {
  // Several values sit just past a limit or would pass if truncated. Width 4294967297 is 2^32 + 1
  // and would become 1. 16384 x 16384 at 16 bytes is 2^32, which would become 0. 30000000 vertices
  // of 12 bytes are 360000000 bytes, which fits in 32 bits but exceeds 268435456. "AQID" gives 3
  // bytes before the line break stops decoding. The NUL follows stub lines of 13 and 14 bytes and
  // 9 more, so it is at byte 36. An unknown type does not end the checks, so that case logs twice.
  return {
      // Textures.
      {"NegativeWidth", TextureRecord(-1, 4, "RGBA8", ""), {"size -1x4 is out of range, no texture made"}},
      {"NegativeHeight", TextureRecord(4, -2, "RGBA8", ""), {"size 4x-2 is out of range, no texture made"}},
      {"OversizedWidth", TextureRecord(16385, 1, "RGBA8", ""), {"size 16385x1 is out of range, no texture made"}},
      {"WidthBeyond32Bits", TextureRecord(4294967297, 1, "RGBA8", ""), {"\"width\" does not fit in 32 bits, no texture made"}},
      {"ByteCountBeyond32Bits", TextureRecord(16384, 16384, "RGBA32F", ""),
       {"16384x16384 RGBA32F does not fit in 32 bits of bytes, no texture made"}},
      {"ShortImage", TextureRecord(2, 1, "RGBA8", Encode(Counting(7))),
       {"\"base64\" holds 7 bytes, 8 needed, no texture made"}},
      {"LineBreakShortensTheImage", TextureRecord(2, 1, "RGBA8", "AQID\\nBAUGBwg="),
       {"\"base64\" holds 3 bytes, 8 needed, no texture made"}},
      {"UnknownTypeAndOversized", TextureRecord(20000, 1, "BGRA8", ""),
       {"DeserializeTextureNode():172]: Unknown texture type: BGRA8", "size 20000x1 is out of range, no texture made"}},
      {"WidthReal", R"({"node": "Texture", "id": 2, "width": 2.0, "height": 1, "type": "RGBA8", "base64": ""})",
       {"\"width\" is not an integer, no texture made"}},
      {"TypeMissing", R"({"node": "Texture", "id": 2, "width": 2, "height": 1, "base64": ""})",
       {"\"type\" is missing, no texture made"}},
      {"Base64NotString", R"({"node": "Texture", "id": 2, "width": 0, "height": 0, "type": "RGBA8", "base64": 0})",
       {"\"base64\" is not a string, no texture made"}},
      // Static meshes.
      {"MaskZero", Mesh(R"("format": 0, "vertexcount": 1, "vertices": [])"), {"\"format\" 0 is not a mask of bits 0 to 3, no buffer made"}},
      {"MaskAboveBit3", Mesh(R"("format": 16, "vertexcount": 1, "vertices": [])"), {"\"format\" 16 is not a mask of bits 0 to 3, no buffer made"}},
      {"MaskNegative", Mesh(R"("format": -1, "vertexcount": 1, "vertices": [])"), {"\"format\" -1 is not a mask of bits 0 to 3, no buffer made"}},
      {"VertexCountNegative", Mesh(R"("format": 1, "vertexcount": -1, "vertices": [])"), {"\"vertexcount\" -1 is negative, no buffer made"}},
      {"VertexBytesBeyond32Bits", Mesh(R"("format": 15, "vertexcount": 48806447, "vertices": [])"),
       {"48806447 vertices do not fit in 32 bits of bytes, no buffer made"}},
      {"VertexBytesBeyondMeshLimit", Mesh(R"("format": 1, "vertexcount": 30000000, "vertices": [])"),
       {"30000000 vertices exceed the 256 MiB mesh limit, no buffer made"}},
      {"VertexCountBeyond32Bits", Mesh(R"("format": 1, "vertexcount": 2147483648, "vertices": [])"),
       {"\"vertexcount\" does not fit in 32 bits, no buffer made"}},
      {"VerticesLonger", Mesh(R"("format": 1, "vertexcount": 1, "vertices": [1, 2, 3, 4])"),
       {"\"vertices\" holds 4 numbers, 3 expected, no buffer made"}},
      {"VertexNotNumber", Mesh(R"("format": 1, "vertexcount": 1, "vertices": [1, "2", 3])"),
       {"\"vertices\"[1] is not a number, no buffer made"}},
      {"VerticesMissing", Mesh(R"("format": 1, "vertexcount": 1)"), {"\"vertices\" is missing, no buffer made"}},
      {"VerticesNotArray", Mesh(R"("format": 1, "vertexcount": 1, "vertices": {})"), {"\"vertices\" is not an array, no buffer made"}},
      // Stubs.
      {"StubSourceNotString", R"({"node": "Stub", "id": 2, "source": ["SHADER {}"]})", {"\"source\" is not a string, member skipped"}},
      {"StubSourceWithNul", R"({"node": "Stub", "id": 2, "source": ":name \"tint\"\n:returns void\nSHADER {}\u0000garbage"})",
       {"\"source\" holds a NUL character at byte 36, member skipped"}},
  };
}

class PayloadRejected : public PayloadTest, public testing::WithParamInterface<Rejected> {};

}  // namespace

TEST_P(PayloadRejected, LogsAndLeavesTheNodeEmpty) {
  const Rejected& c = GetParam();
  Node* node = Load(c.record);
  ASSERT_NE(node, nullptr);
  std::vector<std::string> errors = log.Lines(Error);
  // The count must match before the loop, which indexes both lists together.
  ASSERT_EQ(errors.size(), c.errors.size()) << testing::PrintToString(errors);
  for (size_t i = 0; i < errors.size(); ++i) {
    EXPECT_TRUE(errors[i].ends_with(c.errors[i])) << errors[i];
    EXPECT_TRUE(errors[i].starts_with("[JSONDeserializer::Deserialize")) << errors[i];
  }
  // The node itself exists even for a rejected record, and each kind shows its emptiness
  // differently: a null texture pointer, a null buffer or no metadata.
  if (auto* texture = dynamic_cast<TextureNode*>(node)) {
    EXPECT_EQ(*texture->GetValue(), nullptr);
  } else if (auto* mesh = dynamic_cast<StaticMeshNode*>(node)) {
    EXPECT_EQ(mesh->GetVertexBuffer(), nullptr);
  } else if (auto* stub = dynamic_cast<StubNode*>(node)) {
    EXPECT_EQ(stub->GetMetadata(), nullptr);
  }
  // Rejection has to happen before the drawing object is asked for anything, so neither kind of
  // creation may be recorded.
  EXPECT_EQ(drawing->Count("CreateTexture") + drawing->Count("CreateVertexBuffer"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, PayloadRejected, testing::ValuesIn(RejectedCases()),
                         [](const testing::TestParamInfo<Rejected>& info) { return info.param.name; });

namespace {

// Fixture for tests on a real GL context, where the bytes can be read back from the device instead
// of from recorded calls.
class PayloadDeviceTest : public GLTestContext {
 protected:
  void SetUp() override {
    // The context has to exist before the graphics start; teardown runs in the reverse order, and
    // destroys the textures while the resource manager is still there.
    GLTestContext::SetUp();
    InitGraphics();
  }
  void TearDown() override {
    for (Node* node : tracker.Nodes())
      if (auto* texture = dynamic_cast<TextureNode*>(node)) gResourceManager->DestroyTexture(*texture->GetValue());
    tracker.DestroyNodes();
    ShutdownGraphics();
    GLTestContext::TearDown();
  }
  Texture* Load(const std::string& record) {
    // Counting from the nodes already present lets one test load several records. The node is cast
    // without a check, so the record must be a texture.
    size_t before = tracker.Nodes().size();
    LoadDocument(Document(record).c_str());
    if (tracker.Nodes().size() != before + 2) return nullptr;
    return *static_cast<TextureNode*>(tracker.Nodes()[before])->GetValue();
  }

  NodeTracker tracker;
};

}  // namespace

TEST_F(PayloadDeviceTest, RGBA8BytesAreBlueGreenRedAlphaOnTheDevice) {
  // Each pixel is stored blue first: 10, 20, 30, 40 is blue 10, green 20, red 30 and alpha 40, and
  // reading it as RGBA gives 30, 20, 10, 40.
  Texture* texture = Load(TextureRecord(2, 1, "RGBA8", Encode({10, 20, 30, 40, 50, 60, 70, 80})));
  ASSERT_NE(texture, nullptr);
  std::vector<uint8_t> rgba(8);
  glGetTextureImage(texture->handle, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(rgba.size()), rgba.data());
  EXPECT_EQ(rgba, (std::vector<uint8_t>{30, 20, 10, 40, 70, 60, 50, 80}));
}

TEST_F(PayloadDeviceTest, FormatlessAndEmptyTexturesMakeNoDeviceErrors) {
  Texture* formatless = Load(TextureRecord(2, 2, "rgba8", ""));
  Texture* empty = Load(TextureRecord(0, 0, "RGBA8", ""));
  ASSERT_NE(formatless, nullptr);
  ASSERT_NE(empty, nullptr);
  // Starts at a value the query should not return, so the first 0 below must have been written by
  // GL.
  GLint width = -1;
  glGetTextureLevelParameteriv(formatless->handle, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, 0);  // no storage: samples as an incomplete texture
  glGetTextureLevelParameteriv(empty->handle, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, 0);
}

TEST(PayloadWithoutGraphics, TexturesAndMeshesAreRefusedNotDereferenced) {
  // This test has no fixture, so it relies on earlier tests having shut the graphics down; if one
  // had not, the refusals below would not be exercised.
  ASSERT_EQ(gResourceManager, nullptr);
  NodeTracker tracker;
  LogCapture log;
  // Both payloads are complete, so only the missing graphics can cause a refusal: "AAAAAA=="
  // decodes to the 4 bytes a 1 x 1 RGBA8 image needs, and one vertex of format 1 takes three
  // numbers.
  LoadDocument(R"({"nodes": [
      {"node": "Texture", "id": 1, "width": 1, "height": 1, "type": "RGBA8", "base64": "AAAAAA=="},
      {"node": "Static Mesh", "id": 2, "format": 1, "vertexcount": 1, "vertices": [1, 2, 3]}]})");
  // Both nodes are still created, in document order, which the casts by index below depend on.
  ASSERT_EQ(tracker.Nodes().size(), 2u);
  EXPECT_EQ(*static_cast<TextureNode*>(tracker.Nodes()[0])->GetValue(), nullptr);
  EXPECT_EQ(static_cast<StaticMeshNode*>(tracker.Nodes()[1])->GetVertexBuffer(), nullptr);
  EXPECT_TRUE(log.Contains(L"graphics are not started, no texture made"));
  EXPECT_TRUE(log.Contains(L"graphics are not started, no buffer made"));
}
