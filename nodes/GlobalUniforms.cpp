#include "nodes/GlobalUniforms.h"

const float* GlobalUniforms::FloatField(int32_t index) const {
  switch (index) {
    case 0: return &gTime;
    case 1: return gView.m;
    case 2: return gProjection.m;
    case 3: return gTransformation.m;
    case 4: return &gNoiseMapSize.x;
    case 5: return &gNoiseMapSizeRecip.x;
    case 6: return &gRenderTargetSize.x;
    case 7: return &gRenderTargetSizeRecip.x;
    case 8: return &gViewportSize.x;
    case 9: return &gPixelSize.x;
    case 10: return &gDiffuseColor.x;
    case 11: return &gAmbientColor.x;
    case 12: return &gDepthBias;
    case 16: return &gPPGaussPixelSize.x;
    case 17: return &gPPGaussRelativeSize.x;
    default: return nullptr;
  }
}

Texture* GlobalUniforms::TextureField(int32_t index) const {
  switch (index) {
    case 13: return gDepthBufferSource;
    case 14: return gGBufferSourceA;
    case 15: return gPPGauss;
    default: return nullptr;
  }
}
