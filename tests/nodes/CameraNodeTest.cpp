/*
 * Checks what CameraNode writes into GlobalUniforms: projection, view, their product and the
 * target size. Inputs are set through a slot's default node or by linking another node; Setup then
 * fills the uniforms, which are read back as matrix elements or as the eye space position of a
 * chosen point. The last test also follows a change through the links to a node that depends on
 * the camera.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "nodes/CameraNode.h"
#include "nodes/FloatsToVec3Node.h"
#include "support/TestNodes.h"

namespace {
// w = 1 lets the translation of the view apply. The camera looks down -Z, so a point ahead of it
// comes out with a negative z.
vec4 EyePosition(const GlobalUniforms& globals, vec3 point) {
  return Transform(globals.gView, vec4{point.x, point.y, point.z, 1});
}
void ExpectMatrixNear(const Matrix4& a, const Matrix4& b) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-5) << "element " << i;
}
}  // namespace

TEST(Camera, DefaultCameraAtFullHd) {
  CameraNode camera;
  GlobalUniforms globals;
  camera.Setup(globals, vec2{1920, 1080});
  const Matrix4& p = globals.gProjection;
  // m[5] is 1 / tan(30 degrees), a vertical field of view of 60 degrees, and m[0] is that times
  // 1080 / 1920. m[10] and m[11] are -1001 / 999 and -2000 / 999: near plane 1, far plane 1000.
  EXPECT_NEAR(p.m[0], 0.97427857f, 1e-6);
  EXPECT_NEAR(p.m[5], 1.7320508f, 1e-6);
  EXPECT_NEAR(p.m[10], -1.002002f, 1e-6);
  EXPECT_NEAR(p.m[11], -2.002002f, 1e-6);
  EXPECT_EQ(p.m[14], -1);
  ExpectMatrixNear(globals.gView, Translation(vec3{0, 0, -50}));
  ExpectMatrixNear(globals.gTransformation, globals.gProjection * globals.gView);
  EXPECT_EQ(globals.gRenderTargetSize, (vec2{1920, 1080}));
  EXPECT_EQ(globals.gRenderTargetSizeRecip, (vec2{1.0f / 1920, 1.0f / 1080}));
  EXPECT_EQ(globals.gTime, 0);  // written by nobody
}

TEST(Camera, OrientationTurnsAboutTheTargetAndIgnoresZ) {
  CameraNode camera;
  camera.orientation.GetDefaultNode()->SetValue(vec3{0, float(M_PI) / 2, 0});
  GlobalUniforms globals;
  camera.Setup(globals, vec2{1920, 1080});
  // The quarter turn about Y takes +X to -Z, so z is -1, and the default distance of 50 then makes
  // it -51.
  vec4 eye = EyePosition(globals, vec3{1, 0, 0});
  EXPECT_NEAR(eye.x, 0, 1e-5);
  EXPECT_NEAR(eye.y, 0, 1e-5);
  EXPECT_NEAR(eye.z, -51, 1e-5);

  Matrix4 before = globals.gView;
  camera.orientation.GetDefaultNode()->SetValue(vec3{0, float(M_PI) / 2, 1.3f});
  camera.Setup(globals, vec2{1920, 1080});
  ExpectMatrixNear(globals.gView, before);
}

TEST(Camera, ShakeTurnsTheWholeViewOnlyWhenPositive) {
  GlobalUniforms still, shaken;
  CameraNode camera;
  camera.shakeTime.GetDefaultNode()->SetValue(3.0f);
  camera.shakeSpeed.GetDefaultNode()->SetValue(2.0f);
  camera.shake.GetDefaultNode()->SetValue(-1.0f);
  camera.Setup(still, vec2{1920, 1080});
  ExpectMatrixNear(still.gView, Translation(vec3{0, 0, -50}));

  camera.shake.GetDefaultNode()->SetValue(1.0f);
  // Speed 0 cancels the shakeTime of 3, which leaves constant angles to compare with.
  camera.shakeSpeed.GetDefaultNode()->SetValue(0.0f);
  camera.Setup(shaken, vec2{1920, 1080});
  // The rotations stand left of the translation, so they apply after it and turn the view about
  // the eye, not about the target.
  Matrix4 expected = Rotation(0.1f * 1.2955202f, vec3{1, 0, 0}) * Rotation(0.1f * 1.6967067f, vec3{0, 1, 0}) *
                     Rotation(0.1f * 1.8775826f, vec3{0, 0, 1}) * Translation(vec3{0, 0, -50});
  ExpectMatrixNear(shaken.gView, expected);
}

TEST(Camera, LinkedInputsMoveItAndChangesReachDependantsAsRenderState) {
  CameraNode camera;
  FloatsToVec3Node target;
  target.x.GetDefaultNode()->SetValue(5.0f);
  camera.target.Connect(&target);
  GlobalUniforms globals;
  camera.Setup(globals, vec2{1920, 1080});
  vec4 eye = EyePosition(globals, vec3{5, 0, 0});
  EXPECT_NEAR(eye.x, 0, 1e-5);
  EXPECT_NEAR(eye.z, -50, 1e-5);

  struct SceneLike : Node {
    SceneLike() : Node(NodeType::Scene), camera(this, SlotNames::Camera, false) {}
    void OnMessage(NodeMessage message, Slot*, void*) override { received.push_back(message); }
    std::vector<NodeMessage> received;  // before the slot: its constructor already notifies
    TypedSlot<NodeType::Camera, CameraNode> camera;
  } scene;
  scene.camera.Connect(&camera);
  // Building and linking the slot already sent messages; only the one caused by target.y, passed
  // on through target and camera, may be left.
  scene.received.clear();
  target.y.GetDefaultNode()->SetValue(1.0f);
  EXPECT_EQ(scene.received, std::vector<NodeMessage>{NodeMessage::RenderStateChanged});
}
