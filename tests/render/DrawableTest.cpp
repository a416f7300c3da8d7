// Drawable trees, materials and mesh nodes against the recording drawing
// object: placement (Move before Rotate), per-drawable copies of the globals,
// instance counts, what is skipped, cycles, and change-message forwarding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "drawing/ResourceManager.h"
#include "graph/NodeClass.h"
#include "render/Drawable.h"
#include "render/Graphics.h"
#include "render/SceneNode.h"
#include "support/RecordingGraphics.h"
#include "support/TestNodes.h"

namespace {

// The two globals declared here are the ones SetUp lists as uniforms of the recorded program, so a
// draw uploads one matrix for each.
const char* const VertexText = R"(:name "place-vertex"
:returns void
:input vec3 aPosition
:global mat4 gView
:global mat4 gTransformation
SHADER { gl_Position = gTransformation * gView * vec4(aPosition, 1.0); }
)";

const char* const FragmentText = R"(:name "flat-fragment"
:returns void
:output vec4 GBufferTargetA
SHADER { GBufferTargetA = vec4(1.0); }
)";

// These numbers are only labels: SetUp hands them to the recorded program, and Uploaded uses them
// to tell view uploads from transformation uploads.
constexpr int32_t ViewLocation = 1;
constexpr int32_t TransformationLocation = 2;

// Builds one pass, one material and one triangle mesh that the drawables of a test share, and
// renders against a recording drawing object. Tests then read placement, counts and order out of
// the recorded calls instead of pixels.
class DrawableTest : public RecordingGraphicsTest {
 protected:
  void SetUp() override {
    RecordingGraphicsTest::SetUp();
    // Has to be in place before the first Render, because that is when the program is built.
    drawing->nextProgram.uniforms = {{5, ViewLocation, "gView"}, {5, TransformationLocation, "gTransformation"}};
    drawing->nextProgram.attributes = {{2, 0, Position, "aPosition"}};

    auto* vertex = Make<StubNode>();
    vertex->SetSource(VertexText);
    auto* fragment = Make<StubNode>();
    fragment->SetSource(FragmentText);
    pass = Make<Pass>();
    pass->vertexShader.Connect(vertex);
    pass->fragmentShader.Connect(fragment);
    material = Make<Material>();
    material->solidPass.Connect(pass);

    mesh = Make<StaticMeshNode>();
    VertexBuffer* buffer = gResourceManager->CreateVertexBuffer();
    buffer->SetVertexCount(gResourceManager->GetVertexFormat(1), 3);
    mesh->SetVertexBuffer(buffer);
    meshHandle = buffer->GetVertexBufferHandle();

    // The transformation starts as projection times view. Tests that expect gProjection multiplied
    // by a drawable's view rely on this relation.
    parent.gView = Translation(vec3{0, 0, -10});
    parent.gProjection = Perspective(1.0f, 100.0f, 1.0f, 1.5f);
    parent.gTransformation = parent.gProjection * parent.gView;
  }
  void TearDown() override {
    // Nodes go first: destroying a StaticMeshNode releases its vertex buffer through the drawing
    // object, so this has to happen while the base fixture is still set up.
    nodes.clear();
    RecordingGraphicsTest::TearDown();
  }

  // The nodes list owns what is made here, and the returned pointer is only borrowed. It stays
  // valid until TearDown, or until a test erases the entry.
  template <class N, class... Args>
  N* Make(Args... args) {
    nodes.push_back(std::make_unique<N>(args...));
    return static_cast<N*>(nodes.back().get());
  }

  // A drawable of the shared mesh and material.
  Drawable* Shape(vec3 move = {0, 0, 0}, vec3 rotate = {0, 0, 0}) {
    auto* drawable = Make<Drawable>();
    drawable->mesh.Connect(mesh);
    drawable->material.Connect(material);
    // Writes to the slot's own default node, so each drawable has separate values. A test that
    // connects another node to the slot replaces that source.
    drawable->move.GetDefaultNode()->SetValue(move);
    drawable->rotate.GetDefaultNode()->SetValue(rotate);
    return drawable;
  }

  void Render(Drawable* root) {
    // Clears the record first, so the helpers below see the calls of this one walk and frames can
    // be compared independently.
    drawing->calls.clear();
    root->Render(parent, TriangleList);
  }

  // The matrix each draw uploaded at the location, in draw order.
  std::vector<Matrix4> Uploaded(int32_t location) const {
    std::vector<Matrix4> matrices;
    for (const DrawingCall& call : drawing->CallsOf("SetUniform")) {
      // The first argument of SetUniform is the location; the uploads for the other matrix are
      // passed over.
      if (call.arguments[0] != location) continue;
      Matrix4 m;
      std::copy(call.values.begin(), call.values.end(), m.m);
      matrices.push_back(m);
    }
    return matrices;
  }
  // One entry for each RenderInstanced call, not for each drawable: a draw split into parts gives
  // several entries, and a skipped one gives none.
  std::vector<int64_t> DrawnInstances() const {
    std::vector<int64_t> instances;
    for (const DrawingCall& call : drawing->CallsOf("RenderInstanced")) instances.push_back(call.arguments[3]);
    return instances;
  }

  std::vector<std::unique_ptr<Node>> nodes;
  Pass* pass = nullptr;
  Material* material = nullptr;
  StaticMeshNode* mesh = nullptr;
  uint32_t meshHandle = 0;
  GlobalUniforms parent;
};

// Gives the matrix a form that EXPECT_EQ can compare and print. Tests use it where the result must
// match exactly, with no tolerance.
std::vector<float> Floats(const Matrix4& m) { return std::vector<float>(m.m, m.m + 16); }

void ExpectMatrixNear(const Matrix4& actual, const Matrix4& expected) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], 1e-5f) << "element " << i;
}

}  // namespace

TEST_F(DrawableTest, OneDrawIsApplyThenInstancedDrawOfTheMesh) {
  Render(Shape());
  const std::vector<std::string> expected = {"SetRenderState",  "SetShaderProgram",      "SetUniform",     "SetUniform",
                                             "SetVertexBuffer", "EnableVertexAttribute", "RenderInstanced"};
  // The first frame also builds the program.
  std::vector<std::string> operations = drawing->Operations();
  ASSERT_EQ(operations.front(), "CreateShaderFromSource");
  // Building the shader happens once, ahead of the calls that belong to a draw, so it is taken off
  // before the order is compared.
  operations.erase(operations.begin());
  EXPECT_EQ(operations, expected);
  // The arguments read as 3 vertices of a triangle list drawn as 1 instance; DrawnInstances picks
  // out the last of them.
  EXPECT_EQ(drawing->CallsOf("RenderInstanced")[0], (DrawingCall{"RenderInstanced", {0, 3, TriangleList, 1}, {}, {}}));
  EXPECT_EQ(drawing->CallsOf("SetVertexBuffer")[0].arguments[0], meshHandle);
}

TEST_F(DrawableTest, ZeroMoveAndRotateKeepTheParentsMatricesAsTheyAre) {
  // With a value that is not the product, a transformation worked out again from projection and
  // view would differ from the one passed down, and the exact comparison below would fail.
  parent.gTransformation = Translation(vec3{7, 8, 9});  // deliberately not projection x view
  Render(Shape());
  ASSERT_EQ(Uploaded(ViewLocation).size(), 1u);
  EXPECT_EQ(Floats(Uploaded(ViewLocation)[0]), Floats(parent.gView));
  EXPECT_EQ(Floats(Uploaded(TransformationLocation)[0]), Floats(parent.gTransformation));
}

TEST_F(DrawableTest, MoveAppliesBeforeRotate) {
  // An identity parent view makes the uploaded view equal to the drawable's own placement.
  parent.gView = Identity();
  parent.gTransformation = parent.gProjection;
  Render(Shape({1, 0, 0}, {0, 0, float(M_PI / 2)}));
  ASSERT_EQ(Uploaded(ViewLocation).size(), 1u);
  Matrix4 view = Uploaded(ViewLocation)[0];
  // The move takes the origin to (1, 0, 0), and the quarter turn about z then carries it to (0, 1,
  // 0). In the opposite order it would end at (1, 0, 0).
  vec4 origin = Transform(view, vec4{0, 0, 0, 1});
  EXPECT_NEAR(origin.x, 0.0f, 1e-6f);
  EXPECT_NEAR(origin.y, 1.0f, 1e-6f);
  EXPECT_NEAR(origin.z, 0.0f, 1e-6f);
  ExpectMatrixNear(Uploaded(TransformationLocation)[0], parent.gProjection * view);
}

// Rotations are reused between drawables reading the same angles; each draw
// must still get exactly the rotation of its own angles, in every frame.
TEST_F(DrawableTest, SharedAndDifferentRotationsEachGetTheirOwnExactly) {
  auto* shared = Make<Vec3Node>();
  shared->SetValue(vec3{0.3f, 0, 0});
  Drawable* root = Shape();
  Drawable* first = Shape();
  Drawable* other = Shape({0, 0, 0}, {0, 1.1f, 0});
  Drawable* second = Shape();
  first->rotate.Connect(shared);
  second->rotate.Connect(shared);
  // The drawable with other angles stands between the two that share a node, so a rotation kept
  // from the previous sibling would be wrong for both of its neighbours.
  for (Drawable* child : {first, other, second}) root->children.Connect(child);

  // The second round changes only z on the same node. A rotation remembered by node, or by x
  // alone, would be out of date here.
  for (vec3 angles : {vec3{0.3f, 0, 0}, vec3{0.3f, 0, 0.2f}}) {
    shared->SetValue(angles);
    Render(root);
    // Built by the same quaternion steps and in the same multiplication order, because the result
    // is compared without tolerance.
    const Matrix4 sharedView = parent.gView * FromQuaternion(FromEuler(angles.x, angles.y, angles.z));
    const Matrix4 otherView = parent.gView * FromQuaternion(FromEuler(0, 1.1f, 0));
    std::vector<Matrix4> views = Uploaded(ViewLocation);
    ASSERT_EQ(views.size(), 4u);
    // Draw order is root, first, other, second; the root has no move or turn and so shows the
    // parent's view.
    EXPECT_EQ(Floats(views[0]), Floats(parent.gView));
    EXPECT_EQ(Floats(views[1]), Floats(sharedView));
    EXPECT_EQ(Floats(views[2]), Floats(otherView));
    EXPECT_EQ(Floats(views[3]), Floats(sharedView));
    EXPECT_EQ(Floats(Uploaded(TransformationLocation)[3]), Floats(parent.gProjection * sharedView));
  }
}

// Siblings that move and turn alike share one block; none may get a block
// built for other angles, another offset or another parent (a child's own
// children, one level down, turn the same way from the child's block).
TEST_F(DrawableTest, SiblingsTurnedAlikeGetExactlyTheirOwnPlacement) {
  auto* shared = Make<Vec3Node>();
  const vec3 offset{2, 0, 0};
  Drawable* root = Shape();
  Drawable* a = Shape();
  Drawable* a1 = Shape();
  Drawable* b = Shape();
  Drawable* c = Shape(offset);
  Drawable* d = Shape(offset);
  Drawable* e = Shape(offset);
  // The drawable d is left out: it has the same offset as its neighbours c and e but no turn, so
  // matching on the offset alone would give it the wrong block.
  for (Drawable* turned : {a, a1, b, c, e}) turned->rotate.Connect(shared);
  a->children.Connect(a1);
  for (Drawable* child : {a, b, c, d, e}) root->children.Connect(child);

  for (vec3 angles : {vec3{0.3f, 0, 0}, vec3{0.3f, 0, 0.2f}}) {
    shared->SetValue(angles);
    Render(root);
    const Matrix4 turn = FromQuaternion(FromEuler(angles.x, angles.y, angles.z));
    const Matrix4 turned = parent.gView * turn;
    // Matrices apply from right to left, so the offset acts before the turn, the same rule as in
    // MoveAppliesBeforeRotate.
    const Matrix4 turnedAndMoved = parent.gView * turn * Translation(offset);
    // Listed depth first: root, a, a1, b, c, d, e. The entry for a1 turns twice, since it starts
    // from its parent's block: with x = 0.3 it ends up turned by 0.6.
    const std::vector<Matrix4> expected = {parent.gView, turned, turned * turn, turned, turnedAndMoved,
                                           parent.gView * Translation(offset), turnedAndMoved};
    std::vector<Matrix4> views = Uploaded(ViewLocation);
    std::vector<Matrix4> transformations = Uploaded(TransformationLocation);
    ASSERT_EQ(views.size(), expected.size());
    ASSERT_EQ(transformations.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(Floats(views[i]), Floats(expected[i])) << "draw " << i;
      if (i > 0) {  // the root draws with the parent's block as it is
        EXPECT_EQ(Floats(transformations[i]), Floats(parent.gProjection * expected[i])) << "draw " << i;
      }
    }
  }
}

TEST_F(DrawableTest, ChildrenInheritThePlacementAndSiblingsStayIndependent) {
  Drawable* root = Shape({0, 0, -2});
  Drawable* first = Shape({3, 0, 0});
  Drawable* second = Shape();
  Drawable* grandchild = Shape({0, 1, 0});
  root->children.Connect(first);
  root->children.Connect(second);
  first->children.Connect(grandchild);

  Render(root);

  std::vector<Matrix4> views = Uploaded(ViewLocation);
  ASSERT_EQ(views.size(), 4u);  // depth first: root, first, grandchild, second
  Matrix4 rootView = parent.gView * Translation(vec3{0, 0, -2});
  ExpectMatrixNear(views[0], rootView);
  ExpectMatrixNear(views[1], rootView * Translation(vec3{3, 0, 0}));
  // Offsets add up along the chain: the grandchild's origin lands at (3, 1, -12) in view space, of
  // which -10 comes from the camera and -2 from the root.
  ExpectMatrixNear(views[2], rootView * Translation(vec3{3, 0, 0}) * Translation(vec3{0, 1, 0}));
  ExpectMatrixNear(views[3], rootView);  // the parent's block, not its sibling's
}

TEST_F(DrawableTest, InstanceCountsFromData) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Fractions are cut off, so 2.9 gives 2 and 0.99 gives 0. Negative, NaN and infinite values give
  // 0, while finite values too large are capped: 2147483520 is the largest float below 2^31 and
  // passes unchanged, and from 2^31 on the result is MaxInstances.
  const struct {
    float instances;
    uint32_t expected;
  } cases[] = {
      {1.0f, 1},       {2.9f, 2},          {0.99f, 0},         {0.0f, 0},
      {-3.0f, 0},      {nan, 0},           {inf, 0},           {-inf, 0},
      {1048577.0f, 1048577u},              {1e9f, 1000000000u},
      {2147483520.0f, 2147483520u},        {2147483648.0f, Drawable::MaxInstances},
      {4294967296.0f, Drawable::MaxInstances}, {1e30f, Drawable::MaxInstances},
  };
  for (const auto& c : cases) EXPECT_EQ(Drawable::InstanceCount(c.instances), c.expected) << c.instances;
}

TEST_F(DrawableTest, InstancesTruncateAndBelowOneSkipsTheDrawButNotTheChildren) {
  Drawable* root = Shape();
  Drawable* child = Shape();
  root->children.Connect(child);
  child->instances.GetDefaultNode()->SetValue(2.9f);

  root->instances.GetDefaultNode()->SetValue(0.5f);
  Render(root);
  EXPECT_EQ(DrawnInstances(), (std::vector<int64_t>{2}));
  // The single program change belongs to the child, which draws 2.9 cut to 2 instances. The root
  // at 0.5 must not touch the drawing state at all.
  EXPECT_EQ(drawing->Count("SetShaderProgram"), 1u);  // nothing applied for the root

  root->instances.GetDefaultNode()->SetValue(std::numeric_limits<float>::quiet_NaN());
  Render(root);
  EXPECT_EQ(DrawnInstances(), (std::vector<int64_t>{2}));
}

// A draw of more than HeavyDrawVertices vertices is split into calls of at
// most InstanceChunk instances, asking the stop before each; up to it, one
// call as always, whatever the count (gl_InstanceID stays exact).
TEST_F(DrawableTest, HugeDrawsAreMadeInPartsThatAStopCanEnd) {
  const uint32_t chunk = Drawable::InstanceChunk;
  // The shared mesh is one triangle: 33333333 instances are 1e8 vertices.
  ASSERT_EQ(mesh->GetVertexBuffer()->GetVertexCount(), 3u);
  ASSERT_EQ(Drawable::HeavyDrawVertices, 1e8);
  // Floats of this size are 2 apart, so 33333333 itself cannot be stored. With 3 vertices each,
  // the light count makes 99999996 vertices and the heavy one 100000002, just under and just over
  // the limit.
  const uint32_t light = 33333332, heavy = 33333334;  // the floats either side
  const struct {
    float instances;
    int stopAfter;  // stop answers true from this question on; -1 never
    std::vector<int64_t> drawn;
  } cases[] = {
      {float(chunk) * 2 + 5, 0, {chunk * 2 + 5}},  // above a chunk but light: one call, never asked
      {float(light), 0, {light}},
      {float(heavy), 1, {chunk}},
      {float(heavy), 0, {}},
      {1e9f, 2, {chunk, chunk}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.instances);
    int asked = 0;
    // Questions are counted from 0: with stopAfter 1 the first is answered false and one chunk is
    // drawn, then the second ends the draw. With stopAfter 0 a single question would already stop
    // it, so the light cases drawing in full proves that none was asked.
    Drawable::SetStop([&] { return test.stopAfter >= 0 && asked++ >= test.stopAfter; });
    Drawable* drawable = Shape();
    drawable->instances.GetDefaultNode()->SetValue(test.instances);
    drawing->calls.clear();
    Render(drawable);
    EXPECT_EQ(DrawnInstances(), test.drawn);
  }

  // Never stopped, the parts add up to the whole count.
  Drawable::SetStop({});
  Drawable* whole = Shape();
  whole->instances.GetDefaultNode()->SetValue(float(heavy));
  Render(whole);
  const std::vector<int64_t> parts = DrawnInstances();
  // Whole chunks plus one part for the remainder, which assumes that the heavy count is not a
  // multiple of the chunk.
  ASSERT_EQ(parts.size(), heavy / chunk + 1);
  EXPECT_EQ(parts.front(), chunk);
  EXPECT_EQ(parts.back(), heavy % chunk);
}

TEST_F(DrawableTest, WhatIsNotDrawn) {
  // A material without a pass hides the drawable and its children.
  auto* passless = Make<Material>();
  Drawable* hidden = Shape();
  hidden->material.Connect(passless);
  hidden->children.Connect(Shape());
  Render(hidden);
  // Not even the child connected above leaves a call, unlike in the cases that follow, where
  // children still draw.
  EXPECT_TRUE(drawing->calls.empty());

  // No mesh, no material, or a mesh without a buffer: only the children draw.
  Drawable* meshless = Shape();
  meshless->mesh.Disconnect(mesh);
  Drawable* materialless = Shape();
  materialless->material.Disconnect(material);
  Drawable* empty = Shape();
  empty->mesh.Connect(Make<StaticMeshNode>());
  // Confirms that this case really has a mesh node whose buffer is null, as distinct from having
  // no mesh node.
  EXPECT_EQ(empty->mesh.GetNode()->GetVertexBuffer(), nullptr);
  for (Drawable* drawable : {meshless, materialless, empty}) {
    drawable->children.Connect(Shape());
    Render(drawable);
    // The one draw is the child's; a second would mean that the incomplete drawable drew as well.
    EXPECT_EQ(DrawnInstances().size(), 1u);
  }

  // A pass that failed to build: nothing of its own, children still drawn.
  auto* broken = Make<Pass>();  // no stubs: the builder logs and the pass stays not ready
  auto* brokenMaterial = Make<Material>();
  brokenMaterial->solidPass.Connect(broken);
  Drawable* failing = Shape();
  failing->material.Connect(brokenMaterial);
  failing->children.Connect(Shape());
  Render(failing);
  EXPECT_FALSE(broken->IsReady());
  EXPECT_EQ(DrawnInstances().size(), 1u);
}

TEST_F(DrawableTest, ACycleThroughChildrenDrawsEachDrawableOnceAndEnds) {
  Drawable* a = Shape();
  Drawable* b = Shape({1, 0, 0});
  a->children.Connect(b);
  b->children.Connect(a);
  // Besides the ring through both drawables, this one is also its own child, so the shortest
  // possible cycle is covered too.
  b->children.Connect(b);
  Render(a);
  EXPECT_EQ(DrawnInstances().size(), 2u);
  Render(a);  // the guard is released after each walk
  EXPECT_EQ(DrawnInstances().size(), 2u);

  auto* listener = Make<Listener>();
  listener->input.Connect(a);
  listener->messages.clear();
  b->move.GetDefaultNode()->SetValue(vec3{2, 0, 0});  // goes round a -> b -> a
  // Asks for at least one message rather than an exact count, since the change may reach the
  // listener by more than one way round. Returning at all shows that forwarding ends.
  EXPECT_GE(listener->Count(NodeMessage::RenderStateChanged), 1);
}

TEST_F(DrawableTest, MessagesForwardedAsRenderStateChanged) {
  Drawable* drawable = Shape();
  auto* scene = Make<SceneNode>();
  const struct {
    Node* node;
    std::vector<NodeMessage> forwarded;
  } cases[] = {
      {material, {NodeMessage::RenderStateChanged}},
      {drawable, {NodeMessage::LinkChanged, NodeMessage::ValueChanged, NodeMessage::RenderStateChanged}},
      {scene, {NodeMessage::LinkChanged, NodeMessage::ValueChanged, NodeMessage::RenderStateChanged}},
  };
  for (const auto& c : cases) {
    auto* listener = Make<Listener>();
    listener->input.Connect(c.node);
    // The walk stops at LayoutChanged, so a message numbered after it would not be tried here.
    for (int m = 0; m <= static_cast<int>(NodeMessage::LayoutChanged); ++m) {
      auto message = static_cast<NodeMessage>(m);
      listener->messages.clear();
      c.node->Notify(message, nullptr, nullptr);
      bool forwarded = std::find(c.forwarded.begin(), c.forwarded.end(), message) != c.forwarded.end();
      // Whichever listed message comes in, exactly one RenderStateChanged goes out; the rest must
      // not pass at all. The kind of the incoming message is not kept.
      EXPECT_EQ(listener->messages,
                forwarded ? std::vector<NodeMessage>{NodeMessage::RenderStateChanged} : std::vector<NodeMessage>{})
          << "node type " << static_cast<int>(c.node->GetType()) << ", message " << m;
    }
  }

  // A value feeding a pass reaches the scene through material and drawable.
  scene->drawables.Connect(drawable);
  auto* top = Make<Listener>();
  top->input.Connect(scene);
  top->messages.clear();
  pass->Notify(NodeMessage::RenderStateChanged, nullptr, nullptr);
  // The notice travels from pass to material, drawable, scene and listener, and has to arrive
  // once, not once for each step.
  EXPECT_EQ(top->messages, std::vector<NodeMessage>{NodeMessage::RenderStateChanged});
}

namespace {

// The handler is a plain function without state of its own, so the count lives here and a test has
// to reset it before subscribing.
int watcherCalls = 0;
void CountWatcher(NodeMessage, Slot*, void*) { ++watcherCalls; }

// A mesh node that is not a static mesh: it never owns a buffer.
class BorrowingMesh : public MeshNode {
 public:
  // Takes a buffer that someone else owns, to show that the MeshNode base does not release it on
  // destruction.
  explicit BorrowingMesh(VertexBuffer* buffer) { vertexBuffer = buffer; }
};

}  // namespace

TEST_F(DrawableTest, SettingAStaticMeshBufferTwiceReleasesTheFirstAndTellsDependantsBothTimes) {
  auto* node = Make<StaticMeshNode>();
  EXPECT_EQ(node->GetVertexBuffer(), nullptr);
  auto* listener = Make<Listener>();
  listener->input.Connect(node);
  listener->messages.clear();
  watcherCalls = 0;
  auto watcher = Node::Watchers::Handler::FromFunction<CountWatcher>();
  node->GetWatchers().Subscribe(watcher);

  VertexBuffer* first = gResourceManager->CreateVertexBuffer();
  first->SetVertexCount(gResourceManager->GetVertexFormat(1), 1);
  // Read now, because the buffer is gone once the second one has been set.
  uint32_t firstHandle = first->GetVertexBufferHandle();
  node->SetVertexBuffer(first);
  VertexBuffer* second = gResourceManager->CreateVertexBuffer();
  // Cleared after both buffers exist, so the record holds only what replacing the first one
  // causes.
  drawing->calls.clear();
  node->SetVertexBuffer(second);

  EXPECT_EQ(node->GetVertexBuffer(), second);
  EXPECT_EQ(drawing->calls, (std::vector<DrawingCall>{{"DestroyVertexBuffer", {firstHandle}, {}, {}}}));
  EXPECT_EQ(listener->messages, (std::vector<NodeMessage>{NodeMessage::ValueChanged, NodeMessage::ValueChanged}));
  // Slots connected to the node hear of a new buffer, but its watchers are not called.
  EXPECT_EQ(watcherCalls, 0);
  // The handler is a local, while the node lives on until TearDown, so it must not stay
  // subscribed.
  node->GetWatchers().Unsubscribe(watcher);
}

TEST_F(DrawableTest, OnlyTheOwningMeshNodeReleasesItsBuffer) {
  VertexBuffer* buffer = gResourceManager->CreateVertexBuffer();
  buffer->SetVertexCount(gResourceManager->GetVertexFormat(1), 1);
  uint32_t handle = buffer->GetVertexBufferHandle();
  drawing->calls.clear();

  // Destroyed while the buffer is still needed below; a release here would show up in the count
  // further down.
  delete new BorrowingMesh(buffer);
  auto* original = Make<StaticMeshNode>();
  original->SetVertexBuffer(buffer);
  std::unique_ptr<Node> clone(NodeClassRegistry::Instance().Find("Static Mesh")->Clone(original));
  // The clone points at the same buffer instead of a copy, so two nodes releasing it would destroy
  // it twice.
  EXPECT_EQ(static_cast<MeshNode*>(clone.get())->GetVertexBuffer(), buffer);
  clone.reset();
  // Covers both the borrowing mesh and the clone, which are gone by now.
  EXPECT_EQ(drawing->Count("DestroyVertexBuffer"), 0u);

  // Destroys the original inside the test instead of in TearDown, so that its release can be
  // checked. Exactly one call with the buffer's handle must follow.
  std::erase_if(nodes, [original](const std::unique_ptr<Node>& node) { return node.get() == original; });
  EXPECT_EQ(drawing->CallsOf("DestroyVertexBuffer"), (std::vector<DrawingCall>{{"DestroyVertexBuffer", {handle}, {}, {}}}));
}
