// The resource manager against the recording drawing object: which device
// calls each operation makes. Drawing into real GL is in DrawingOpenGLTest.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "drawing/ResourceManager.h"
#include "support/LogCapture.h"
#include "support/RecordingDrawing.h"

namespace {

// Runs a ResourceManager over a RecordingDrawing and compares the device calls it records, their
// arguments and the stored bytes with literal expectations. The fixture builds a fresh pair for
// each test, and building it records no call. Most tests act through the manager or a buffer it
// made, then read drawing.calls directly or through Count, CallsOf and Operations. Tests clear the
// list when only the calls after their setup matter. The screen quad format is the exception to
// this isolation: it sits in the global gScreenQuadFormat, which managers share.
class ResourceManagerTest : public testing::Test {
 protected:
  // Must stay declared before the manager: members are destroyed in reverse order, and the
  // manager's destructor still records its releases here.
  RecordingDrawing drawing;
  ResourceManager manager{drawing};
};

// Takes the value type and the name from the semantic, so a test picks only the shader location.
AttributeInfo Attribute(int32_t semantic, int32_t location) {
  return {SemanticValueType(semantic), location, semantic, SemanticAttributeName(semantic)};
}

// Builds an expected record to compare whole with a recorded one. Because the arguments are
// int64_t, uint32_t handles fit in the braces without a narrowing error.
DrawingCall Call(const char* operation, std::vector<int64_t> arguments) {
  DrawingCall call;
  call.operation = operation;
  call.arguments = std::move(arguments);
  return call;
}

}  // namespace

TEST_F(ResourceManagerTest, FormatsInterleaveSemanticsInIncreasingOrder) {
  struct Case {
    int32_t mask;
    int32_t stride;
    std::vector<std::pair<int32_t, int32_t>> semanticAndOffset;
  };
  // Bit n of the mask selects semantic n, and each offset is the sum of the sizes before it. Mask
  // 5 has bits 0 and 2, so Normal follows the 12 bytes of Position at once and the stride is 12 +
  // 12 = 24; mask 7 puts the 8 bytes of TexCoord between them, moving Normal to 20.
  const Case cases[] = {
      {1, 12, {{Position, 0}}},
      {3, 20, {{Position, 0}, {TexCoord, 12}}},
      {5, 24, {{Position, 0}, {Normal, 12}}},
      {7, 32, {{Position, 0}, {TexCoord, 12}, {Normal, 20}}},
      {15, 44, {{Position, 0}, {TexCoord, 12}, {Normal, 20}, {Binormal, 32}}},
      {2 | 16 | 256, 8, {{TexCoord, 0}}},  // bits above 3 are ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    const VertexFormat* format = manager.GetVertexFormat(c.mask);
    // The format keeps the mask as it was asked for, ignored bits included: the last row expects
    // 274, not 2.
    EXPECT_EQ(format->mask, c.mask);
    EXPECT_EQ(format->stride, c.stride);
    // Stops here on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(format->entries.size(), c.semanticAndOffset.size());
    for (size_t i = 0; i < format->entries.size(); ++i) {
      const VertexFormatEntry& entry = format->entries[i];
      EXPECT_EQ(entry.semantic, c.semanticAndOffset[i].first);
      EXPECT_EQ(entry.offset, c.semanticAndOffset[i].second);
      EXPECT_EQ(entry.size, entry.semantic == TexCoord ? 8 : 12);
      // The lookup table points into the entries themselves, so addresses are compared; moving the
      // entries after filling the table would leave it dangling.
      EXPECT_EQ(format->bySemantic[entry.semantic], &entry);
    }
    // The opposite direction: a semantic outside the mask must give null. For mask 5, TexCoord
    // gives 5 >> 1 & 1 = 0.
    for (int32_t semantic = 0; semantic < VertexSemanticCount; ++semantic)
      EXPECT_EQ(format->bySemantic[semantic] != nullptr, (c.mask >> semantic & 1) != 0);
  }
}

// These compare addresses, not contents: a repeated request must return the same object, so that
// formats can be compared by pointer.
TEST_F(ResourceManagerTest, EachMaskHasOneFormatAndTheScreenQuadUsesMaskThree) {
  EXPECT_EQ(manager.GetVertexFormat(7), manager.GetVertexFormat(7));
  EXPECT_EQ(gScreenQuadFormat, manager.GetVertexFormat(3));
  EXPECT_NE(manager.GetVertexFormat(15), manager.GetVertexFormat(7));
  EXPECT_EQ(manager.GetVertexFormat(15), manager.GetVertexFormat(15));
  EXPECT_TRUE(drawing.calls.empty());  // formats are not device objects
}

// The fixture's own manager is alive throughout. The newer manager takes over the global, and
// destroying it leaves null, not the format of the older one.
TEST_F(ResourceManagerTest, DestroyingTheManagerForgetsTheScreenQuadFormat) {
  {
    RecordingDrawing other;
    ResourceManager second(other);
    EXPECT_EQ(gScreenQuadFormat, second.GetVertexFormat(3));
  }
  EXPECT_EQ(gScreenQuadFormat, nullptr);
}

TEST_F(ResourceManagerTest, SetVertexCountReallocatesOnlyWhenTheByteSizeChanges) {
  VertexBuffer* buffer = manager.CreateVertexBuffer();
  // The size is stride times count: 12 * 8 here and 24 * 4 below, so the second call can keep the
  // storage.
  buffer->SetVertexCount(manager.GetVertexFormat(1), 8);  // 96 bytes
  uint32_t first = buffer->GetVertexBufferHandle();
  buffer->SetVertexCount(manager.GetVertexFormat(5), 4);  // also 96 bytes
  EXPECT_EQ(buffer->GetVertexBufferHandle(), first);
  // Format and count must change even when the storage is kept, since drawing takes its stride and
  // vertex count from them.
  EXPECT_EQ(buffer->GetFormat(), manager.GetVertexFormat(5));
  EXPECT_EQ(buffer->GetVertexCount(), 4u);
  EXPECT_EQ(drawing.Operations(), (std::vector<std::string>{"CreateVertexBuffer"}));
  EXPECT_EQ(drawing.calls[0].arguments[0], 96);

  // One more vertex makes 24 * 5 = 120 bytes. The old buffer is released before the new one is
  // created.
  buffer->SetVertexCount(manager.GetVertexFormat(5), 5);
  EXPECT_EQ(drawing.Operations(),
            (std::vector<std::string>{"CreateVertexBuffer", "DestroyVertexBuffer", "CreateVertexBuffer"}));
  EXPECT_EQ(drawing.calls[1].arguments[0], first);
  EXPECT_EQ(drawing.calls[2].arguments[0], 120);
  EXPECT_EQ(buffer->GetByteSize(), 120u);
  EXPECT_NE(buffer->GetVertexBufferHandle(), first);
}

// The uploads take no size: they read as many bytes as the counts set before call for. Two
// vertices of 20 bytes are the ten floats, and three indices are 12 bytes.
TEST_F(ResourceManagerTest, UploadsCopyExactlyTheCountedBytes) {
  VertexBuffer* buffer = manager.CreateVertexBuffer();
  buffer->SetIndexCount(3);
  const uint32_t indices[] = {2, 0, 1};
  buffer->UploadIndices(indices);
  buffer->SetVertexCount(manager.GetVertexFormat(3), 2);
  const float vertices[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  buffer->UploadVertices(vertices);

  const std::vector<uint8_t>& vertexStorage = drawing.buffers.at(buffer->GetVertexBufferHandle());
  const std::vector<uint8_t>& indexStorage = drawing.buffers.at(buffer->GetIndexBufferHandle());
  // The sizes are asserted first so that memcmp cannot read past the end of the storage.
  ASSERT_EQ(vertexStorage.size(), sizeof vertices);
  ASSERT_EQ(indexStorage.size(), sizeof indices);
  EXPECT_EQ(std::memcmp(vertexStorage.data(), vertices, sizeof vertices), 0);
  EXPECT_EQ(std::memcmp(indexStorage.data(), indices, sizeof indices), 0);
  EXPECT_EQ(drawing.Count("UnmapIndexBuffer"), 1u);
  EXPECT_EQ(drawing.Count("UnmapVertexBuffer"), 1u);
}

TEST_F(ResourceManagerTest, IndexCountZeroDropsTheIndexBufferAndRendersVertices) {
  VertexBuffer* buffer = manager.CreateVertexBuffer();
  buffer->SetIndexCount(6);
  // Kept now, because the getter returns 0 once the index buffer is dropped.
  uint32_t indexBuffer = buffer->GetIndexBufferHandle();
  buffer->SetVertexCount(manager.GetVertexFormat(1), 4);
  std::vector<AttributeInfo> attributes = {Attribute(Position, 2)};

  buffer->Render(attributes, 3, TriangleList);
  // With an index buffer the draw carries its handle and the index count, 6. Without one, at the
  // end of this test, handle 0 and the vertex count, 4, take their places.
  EXPECT_EQ(drawing.CallsOf("RenderInstanced").back().arguments,
            (std::vector<int64_t>{indexBuffer, 6, TriangleList, 3}));

  buffer->SetIndexCount(6);  // unchanged: nothing happens
  EXPECT_EQ(drawing.Count("DestroyIndexBuffer"), 0u);
  buffer->SetIndexCount(0);
  EXPECT_EQ(buffer->GetIndexBufferHandle(), 0u);
  ASSERT_EQ(drawing.Count("DestroyIndexBuffer"), 1u);
  EXPECT_EQ(drawing.CallsOf("DestroyIndexBuffer")[0].arguments[0], indexBuffer);

  buffer->Render(attributes, 1, LineStrip);
  EXPECT_EQ(drawing.CallsOf("RenderInstanced").back().arguments, (std::vector<int64_t>{0, 4, LineStrip, 1}));
}

TEST_F(ResourceManagerTest, RenderSkipsAttributesTheFormatLacksWithoutAMessage) {
  VertexBuffer* buffer = manager.CreateVertexBuffer();
  buffer->SetVertexCount(manager.GetVertexFormat(5), 3);  // Position, Normal
  // Normal comes before Position to show that attributes are enabled in the order of this list,
  // not of the format. TexCoord is not in mask 5, and the last one has no semantic to look up.
  std::vector<AttributeInfo> attributes = {Attribute(Normal, 4), Attribute(TexCoord, 1), Attribute(Position, 0),
                                           {2, 7, NoSemantic, "aColor"}};
  // Drops the buffer's creation, so that the first operation checked below belongs to Render.
  drawing.calls.clear();
  LogCapture capture;
  buffer->Render(attributes, 1, TriangleList);
  EXPECT_TRUE(capture.records.empty());
  std::vector<DrawingCall> enabled = drawing.CallsOf("EnableVertexAttribute");
  ASSERT_EQ(enabled.size(), 2u);
  // Location 4 comes first, and the offset 12 and stride 24 last.
  EXPECT_EQ(enabled[0].arguments, (std::vector<int64_t>{4, 2, 12, 24}));
  EXPECT_EQ(enabled[1].arguments, (std::vector<int64_t>{0, 2, 0, 24}));
  EXPECT_EQ(drawing.Operations().front(), "SetVertexBuffer");
  EXPECT_EQ(drawing.Operations().back(), "RenderInstanced");
}

TEST_F(ResourceManagerTest, ABufferWithoutStorageUploadsAndDrawsNothing) {
  VertexBuffer* buffer = manager.CreateVertexBuffer();
  const float vertices[3] = {};
  const uint32_t indices[3] = {};
  // Without a format there is no stride to size the storage by, so the count of 3 allocates
  // nothing.
  buffer->SetVertexCount(nullptr, 3);
  buffer->UploadVertices(vertices);
  buffer->UploadIndices(indices);
  buffer->Render({Attribute(Position, 0)}, 1, TriangleList);
  EXPECT_TRUE(drawing.calls.empty());
  EXPECT_EQ(buffer->GetFormat(), nullptr);
}

TEST_F(ResourceManagerTest, DestroyVertexBufferReleasesBothBuffersOnce) {
  VertexBuffer* buffer = manager.CreateVertexBuffer();
  buffer->SetIndexCount(3);
  buffer->SetVertexCount(manager.GetVertexFormat(1), 3);
  uint32_t vertexHandle = buffer->GetVertexBufferHandle();
  uint32_t indexHandle = buffer->GetIndexBufferHandle();
  drawing.calls.clear();
  manager.DestroyVertexBuffer(buffer);
  manager.DestroyVertexBuffer(nullptr);
  // Exactly two calls also shows that destroying null made none.
  ASSERT_EQ(drawing.calls.size(), 2u);
  EXPECT_EQ(drawing.calls[0], Call("DestroyVertexBuffer", {vertexHandle}));
  EXPECT_EQ(drawing.calls[1], Call("DestroyIndexBuffer", {indexHandle}));
}

// Uses no fixture, because the manager has to die before the check while the recording device
// lives on.
TEST(ResourceManager, DestructorReleasesBuffersStillAlive) {
  RecordingDrawing drawing;
  {
    ResourceManager manager(drawing);
    manager.CreateVertexBuffer()->SetVertexCount(manager.GetVertexFormat(1), 3);
    manager.CreateVertexBuffer();  // never given storage: nothing to release
  }
  EXPECT_EQ(drawing.Operations(), (std::vector<std::string>{"CreateVertexBuffer", "DestroyVertexBuffer"}));
}

TEST_F(ResourceManagerTest, CreateTextureKeepsThePixels) {
  // 2 * 3 pixels of 8 bytes, 48 in all. The texture takes ownership of this array, so the test
  // must not delete it.
  auto* pixels = new uint8_t[2 * 3 * 8];
  Texture* texture = manager.CreateTexture(2, 3, RGBA16F, pixels);
  EXPECT_EQ(texture->pixels.get(), pixels);
  EXPECT_EQ(texture->dataSize, 48);
  EXPECT_FALSE(texture->multisample);
  EXPECT_EQ(drawing.calls[0].operation, "CreateTexture");
  EXPECT_EQ(drawing.calls[0].arguments, (std::vector<int64_t>{2, 3, RGBA16F, false, false, texture->handle}));
  EXPECT_EQ(drawing.calls[1], Call("UploadTextureData", {texture->handle, 2, 3, RGBA16F}));
  manager.DestroyTexture(texture);
  // The handle comes from the recorded creation, because the texture must not be read after it is
  // destroyed.
  EXPECT_EQ(drawing.calls.back(), Call("DestroyTexture", {drawing.calls[0].arguments[5]}));
}

TEST_F(ResourceManagerTest, TextureWithoutPixelsIsNotUploaded) {
  Texture* texture = manager.CreateTexture(4, 4, RGBA8, nullptr);
  EXPECT_EQ(texture->pixels, nullptr);
  EXPECT_EQ(texture->dataSize, 0);
  EXPECT_EQ(drawing.Count("UploadTextureData"), 0u);
  manager.DestroyTexture(texture);
}

TEST_F(ResourceManagerTest, RenderTextureUploadsButHoldsNoPixels) {
  // The vector keeps ownership of these 64 bytes. A render texture that held the pointer would
  // free memory that is not its own.
  std::vector<uint8_t> pixels(4 * 4 * 4, 7);
  Texture* texture = manager.CreateRenderTexture(4, 4, RGBA8, pixels.data(), false, true);
  EXPECT_EQ(texture->pixels, nullptr);
  EXPECT_EQ(texture->dataSize, 0);
  EXPECT_EQ(drawing.calls[0].arguments, (std::vector<int64_t>{4, 4, RGBA8, false, true, texture->handle}));
  EXPECT_EQ(drawing.Count("UploadTextureData"), 1u);
  manager.DestroyTexture(texture);

  Texture* multisampled = manager.CreateRenderTexture(8, 2, Depth32F, nullptr, true, false);
  EXPECT_TRUE(multisampled->multisample);
  // Still the one upload from before: null pixels add none.
  EXPECT_EQ(drawing.Count("UploadTextureData"), 1u);
  manager.DestroyTexture(multisampled);
}

TEST_F(ResourceManagerTest, DestroyTextureOfNoneDoesNothing) {
  manager.DestroyTexture(nullptr);
  EXPECT_TRUE(drawing.calls.empty());
}

