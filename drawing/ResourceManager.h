// The one place where GPU-side meshes and textures are made. It builds and
// caches vertex layouts by semantic mask, makes and owns VertexBuffers, and
// makes and destroys Textures (which it does not track: the caller owns them).
//
// One instance exists (gResourceManager), made at graphics start-up right
// after the drawing object and deleted right before it. Every VertexBuffer and
// Texture must be destroyed while both still exist.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "drawing/Texture.h"
#include "drawing/VertexBuffer.h"
#include "drawing/VertexFormat.h"

class DrawingAPI;

class ResourceManager {
 public:
  // Builds the formats for masks 1, 5, 7 and 3; mask 3 becomes gScreenQuadFormat.
  explicit ResourceManager(DrawingAPI& drawing);
  // Releases every buffer still alive and every format.
  ~ResourceManager();
  ResourceManager(const ResourceManager&) = delete;
  ResourceManager& operator=(const ResourceManager&) = delete;

  // The cached format for the mask (bits above 3 ignored), built on first use.
  VertexFormat* GetVertexFormat(int32_t mask);

  VertexBuffer* CreateVertexBuffer();
  // No effect for nullptr.
  void DestroyVertexBuffer(VertexBuffer* buffer);

  // Single-sampled and clamped; the texture takes and keeps the pixels.
  Texture* CreateTexture(int32_t width, int32_t height, int32_t format, uint8_t* pixels);
  // The pixels, when given, are uploaded; the caller keeps them and the
  // texture holds none.
  Texture* CreateRenderTexture(int32_t width, int32_t height, int32_t format, const uint8_t* pixels,
                               bool multisample, bool repeat);
  // Only drawn into and sampled at level 0 (DrawingAPI::CreateRenderTargetTexture).
  Texture* CreateRenderTargetTexture(int32_t width, int32_t height, int32_t format, bool multisample);
  // No effect for nullptr.
  void DestroyTexture(Texture* texture);

 private:
  DrawingAPI& drawing;
  std::map<int32_t, std::unique_ptr<VertexFormat>> formats;
  std::set<VertexBuffer*> buffers;  // owned
};

extern ResourceManager* gResourceManager;
// The Position + TexCoord format of post-processing's screen quad.
extern VertexFormat* gScreenQuadFormat;
