/*
 * Creates and frees the meshes, textures and vertex layouts that drawing uses, passing the GPU
 * work to the drawing object. Vertex buffers are recorded in a set so the destructor can free
 * those still alive, while textures are handed out unrecorded. Layouts stay cached until the
 * manager goes, so the plain pointers that vertex buffers hold to them remain valid.
 */
#include "drawing/ResourceManager.h"

#include "drawing/DrawingAPI.h"

ResourceManager* gResourceManager = nullptr;
VertexFormat* gScreenQuadFormat = nullptr;

ResourceManager::ResourceManager(DrawingAPI& drawing) : drawing(drawing) {
  GetVertexFormat(1);
  GetVertexFormat(5);
  GetVertexFormat(7);
  gScreenQuadFormat = GetVertexFormat(3);
}

ResourceManager::~ResourceManager() {
  for (VertexBuffer* buffer : buffers) {
    buffer->ReleaseGPU();
    delete buffer;
  }
  buffers.clear();
  auto screenQuad = formats.find(3);
  // The global is cleared only if it points to this manager's own format, and before
  // formats.clear() would leave it dangling.
  if (screenQuad != formats.end() && gScreenQuadFormat == screenQuad->second.get()) gScreenQuadFormat = nullptr;
  formats.clear();
}

VertexFormat* ResourceManager::GetVertexFormat(int32_t mask) {
  // operator[] inserts an empty pointer for a new mask, which the next line fills. Later calls
  // with the same mask return the same object.
  std::unique_ptr<VertexFormat>& format = formats[mask];
  if (!format) format = std::make_unique<VertexFormat>(mask);
  return format.get();
}

VertexBuffer* ResourceManager::CreateVertexBuffer() {
  auto* buffer = new VertexBuffer(drawing);
  buffers.insert(buffer);
  return buffer;
}

void ResourceManager::DestroyVertexBuffer(VertexBuffer* buffer) {
  if (!buffer) return;
  // Leaving the set first keeps the destructor from deleting the buffer a second time.
  buffers.erase(buffer);
  buffer->ReleaseGPU();
  delete buffer;
}

Texture* ResourceManager::CreateTexture(int32_t width, int32_t height, int32_t format, uint8_t* pixels) {
  auto* texture = new Texture;
  texture->format = format;
  texture->width = width;
  texture->height = height;
  texture->handle = drawing.CreateTexture(width, height, format, false, false);
  if (pixels) {
    drawing.UploadTextureData(texture->handle, width, height, format, pixels);
    // The texture now owns the array and frees it with delete[], so the caller must have allocated
    // it with new[] and must not free it.
    texture->pixels.reset(pixels);
    texture->dataSize = width * height * BytesPerPixel(format);
  }
  return texture;
}

Texture* ResourceManager::CreateRenderTexture(int32_t width, int32_t height, int32_t format, const uint8_t* pixels,
                                              bool multisample, bool repeat) {
  auto* texture = new Texture;
  texture->format = format;
  texture->width = width;
  texture->height = height;
  texture->handle = drawing.CreateTexture(width, height, format, multisample, repeat);
  texture->multisample = multisample;
  if (pixels) drawing.UploadTextureData(texture->handle, width, height, format, pixels);
  return texture;
}

Texture* ResourceManager::CreateRenderTargetTexture(int32_t width, int32_t height, int32_t format,
                                                    bool multisample) {
  auto* texture = new Texture;
  texture->format = format;
  texture->width = width;
  texture->height = height;
  texture->handle = drawing.CreateRenderTargetTexture(width, height, format, multisample);
  texture->multisample = multisample;
  return texture;
}

void ResourceManager::DestroyTexture(Texture* texture) {
  if (!texture) return;
  drawing.DestroyTexture(texture->handle);
  delete texture;  // frees the held pixels
}
