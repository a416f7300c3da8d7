/*
 * Builds the table of globals and uses it to reach fields by index. FindGlobalUniform turns a name
 * into a row number, and that number selects the field in FloatField or TextureField. A valid
 * index is answered by one accessor and refused by the other, according to the row's type.
 */
#include "nodes/GlobalUniforms.h"

#include <type_traits>

#include "nodes/ValueNode.h"

namespace {

static_assert(std::is_standard_layout_v<GlobalUniforms>, "fields are found by their offsets");

// A row whose type is that of its field.
template <NodeType Type, class Field>
constexpr GlobalUniformInfo Row(const char* name, size_t offset) {
  static_assert(std::is_same_v<Field, typename ValueTypeOf<Type>::Type>, "a global's type is that of its field");
  return {name, Type, offset};
}

// Name, type check and offset come from the same field token, so they cannot disagree.
#define GLOBAL(field, type) \
  Row<NodeType::type, decltype(GlobalUniforms::field)>(#field, offsetof(GlobalUniforms, field))

}  // namespace

// Row order is the global index. GlobalUniformCount must follow the list: extra rows do not
// compile, while missing ones would leave null names for the search to compare.
const GlobalUniformInfo GlobalUniformTable[GlobalUniformCount] = {
    GLOBAL(gTime, Float),
    GLOBAL(gView, Matrix4),
    GLOBAL(gProjection, Matrix4),
    GLOBAL(gTransformation, Matrix4),
    GLOBAL(gNoiseMapSize, Vec2),
    GLOBAL(gNoiseMapSizeRecip, Vec2),
    GLOBAL(gRenderTargetSize, Vec2),
    GLOBAL(gRenderTargetSizeRecip, Vec2),
    GLOBAL(gViewportSize, Vec2),
    GLOBAL(gPixelSize, Vec2),
    GLOBAL(gDiffuseColor, Vec4),
    GLOBAL(gAmbientColor, Vec4),
    GLOBAL(gDepthBias, Float),
    GLOBAL(gDepthBufferSource, Texture),
    GLOBAL(gGBufferSourceA, Texture),
    GLOBAL(gPPGauss, Texture),
    GLOBAL(gPPGaussPixelSize, Vec2),
    GLOBAL(gPPGaussRelativeSize, Vec2),
};

#undef GLOBAL

int32_t FindGlobalUniform(std::string_view name) {
  for (int32_t i = 0; i < GlobalUniformCount; ++i)
    if (name == GlobalUniformTable[i].name) return i;
  return -1;
}

const float* GlobalUniforms::FloatField(int32_t index) const {
  if (index < 0 || index >= GlobalUniformCount || GlobalUniformTable[index].type == NodeType::Texture) return nullptr;
  return reinterpret_cast<const float*>(reinterpret_cast<const char*>(this) + GlobalUniformTable[index].offset);
}

Texture* GlobalUniforms::TextureField(int32_t index) const {
  if (index < 0 || index >= GlobalUniformCount || GlobalUniformTable[index].type != NodeType::Texture) return nullptr;
  // The field itself holds a pointer, hence the extra dereference compared with FloatField.
  return *reinterpret_cast<Texture* const*>(reinterpret_cast<const char*>(this) + GlobalUniformTable[index].offset);
}
