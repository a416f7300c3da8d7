// The table of global uniforms: every row found by its exact name, and the
// field each row reaches in GlobalUniforms, read only as its kind.
#include <gtest/gtest.h>

#include "drawing/Texture.h"
#include "nodes/GlobalUniforms.h"

namespace {

TEST(GlobalUniformTable, EveryRowIsFoundByItsExactName) {
  for (int32_t i = 0; i < GlobalUniformCount; ++i) EXPECT_EQ(FindGlobalUniform(GlobalUniformTable[i].name), i);
  EXPECT_EQ(FindGlobalUniform("gtime"), -1);
  EXPECT_EQ(FindGlobalUniform("gTim"), -1);
  EXPECT_EQ(FindGlobalUniform("gTimeX"), -1);
}

TEST(GlobalUniformTable, EachRowReachesTheFieldOfItsNameAndKind) {
  GlobalUniforms globals;
  Texture scene;
  globals.gGBufferSourceA = &scene;
  EXPECT_EQ(globals.FloatField(FindGlobalUniform("gTime")), &globals.gTime);
  EXPECT_EQ(globals.FloatField(FindGlobalUniform("gView")), globals.gView.m);
  EXPECT_EQ(globals.FloatField(FindGlobalUniform("gAmbientColor")), &globals.gAmbientColor.x);
  EXPECT_EQ(globals.FloatField(FindGlobalUniform("gPPGaussRelativeSize")), &globals.gPPGaussRelativeSize.x);
  EXPECT_EQ(globals.TextureField(FindGlobalUniform("gGBufferSourceA")), &scene);
  // A field is read only as what its row says it is.
  EXPECT_EQ(globals.FloatField(FindGlobalUniform("gGBufferSourceA")), nullptr);
  EXPECT_EQ(globals.TextureField(FindGlobalUniform("gTime")), nullptr);
  EXPECT_EQ(globals.FloatField(NotAGlobal), nullptr);
  EXPECT_EQ(globals.TextureField(NotAGlobal), nullptr);
}

}  // namespace
