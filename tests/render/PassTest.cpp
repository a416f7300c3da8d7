// Passes against the recording drawing object: what Apply sends for render
// state, program, uniforms and samplers; what a stub edit, a value change
// and a failed build do to the program.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drawing/ResourceManager.h"
#include "render/Graphics.h"
#include "render/Material.h"
#include "render/Pass.h"
#include "support/LogCapture.h"
#include "support/RecordingGraphics.h"
#include "support/TestNodes.h"

namespace {

// Both stubs declare gRenderTargetSize, so one global reaches the program from two stages. The
// binding count in GlobalOfBothStagesGetsOneBindingAndUnusedUniformsNone rests on that.
const char* const VertexText = R"(:name "test-vertex"
:returns void
:input vec3 aPosition
:global mat4 gTransformation
:global vec2 gRenderTargetSize
:output vec2 vOffset
SHADER
{
    vOffset = gRenderTargetSize;
    gl_Position = gTransformation * vec4(aPosition, 1.0);
}
)";

// The three :param lines become the slots SetUp connects, so renaming one here means renaming it
// there too. gGBufferSourceA is declared before gDepthBufferSource, the reverse of the order
// ReportLinkedProgram gives, which lets a test tell program order from declaration order.
const char* const FragmentText = R"(:name "test-fragment"
:returns void
:input vec2 vOffset
:output vec4 GBufferTargetA
:global vec2 gRenderTargetSize
:global float gTime
:global sampler2DMS gGBufferSourceA
:global sampler2D gDepthBufferSource
:param vec4 uColour
:param float uScale
:param sampler2D uPicture
SHADER
{
    GBufferTargetA = uColour * uScale + texture(uPicture, vOffset) + texture(gDepthBufferSource, vOffset)
                   + texelFetch(gGBufferSourceA, ivec2(0), 0) + vec4(gRenderTargetSize, gTime, 0.0);
}
)";

class PassTest : public RecordingGraphicsTest {
 protected:
  void SetUp() override {
    RecordingGraphicsTest::SetUp();

    // FindSlot's result is used unchecked further down, so each stub needs its source, and with it
    // its parameter slots, before anything is connected to it.
    vertexStub = Make<StubNode>();
    vertexStub->SetSource(VertexText);
    fragmentStub = Make<StubNode>();
    fragmentStub->SetSource(FragmentText);
    colour = Make<Vec4Node>(vec4{0.25f, 0.5f, 0.75f, 1.0f});
    scale = Make<FloatNode>(2.0f);
    picture = Make<TextureNode>();
    pictureTexture = gResourceManager->CreateTexture(1, 1, RGBA8, new uint8_t[4]{1, 2, 3, 4});
    picture->SetValue(pictureTexture);
    sceneColour = gResourceManager->CreateRenderTexture(8, 8, RGBA16F, nullptr, true, false);
    ASSERT_TRUE(fragmentStub->FindSlot("uColour")->Connect(colour));
    ASSERT_TRUE(fragmentStub->FindSlot("uScale")->Connect(scale));
    ASSERT_TRUE(fragmentStub->FindSlot("uPicture")->Connect(picture));

    pass = Make<Pass>();
    pass->vertexShader.Connect(vertexStub);
    pass->fragmentShader.Connect(fragmentStub);
  }
  void TearDown() override {
    // The nodes go first: destroying a built pass calls DestroyShaderProgram, which needs the
    // drawing object that the base TearDown takes away. It also means the texture node is gone
    // before the texture it refers to.
    nodes.clear();
    gResourceManager->DestroyTexture(pictureTexture);
    gResourceManager->DestroyTexture(sceneColour);
    RecordingGraphicsTest::TearDown();
  }

  // Builds a node that the fixture owns and returns a borrowed pointer, valid until TearDown or
  // until a test erases the node from the list.
  template <class N, class... Args>
  N* Make(Args... args) {
    nodes.push_back(std::make_unique<N>(args...));
    return static_cast<N*>(nodes.back().get());
  }

  // The generated name of the uniform or sampler the node feeds.
  std::string FedName(const Node* node) const {
    // Matches by source node because the test cannot know the generated name in advance. The
    // fragment source must already exist, so the pass has to be evaluated once before this is
    // called.
    const ShaderSource* source = pass->GetFragmentSource();
    for (const auto* list : {&source->uniforms, &source->samplers})
      for (const auto& uniform : *list)
        if (uniform->sourceNode == node) return uniform->name;
    // ADD_FAILURE marks the test as failed but does not stop it; the caller carries on with an
    // empty name.
    ADD_FAILURE() << "no uniform fed by the node";
    return {};
  }

  // What the linked program reports, in an order of its own: gTime is
  // unused by the code and dropped, one name has no record in either stage.
  void ReportLinkedProgram() {
    // Each entry holds a type, a location and a name. The recorded SetUniform call has the first
    // two the other way round: {0, 4, ...} for the scale comes back as {4, 0}.
    drawing->nextProgram.uniforms = {
        {0, 4, FedName(scale)},
        {5, 1, "gTransformation"},
        {1, 9, "gRenderTargetSize"},
        {-1, 12, "gl_NotOurs"},
        {3, 6, FedName(colour)},
    };
    // Samplers have a location and a name but no texture unit. Apply numbers the units by position
    // in this list, so locations 20, 21 and 22 get units 0, 1 and 2.
    drawing->nextProgram.samplers = {
        {20, "gDepthBufferSource"},
        {21, FedName(picture)},
        {22, "gGBufferSourceA"},
    };
    drawing->nextProgram.attributes = {{2, 0, Position, "aPosition"}};
  }

  // Builds with the program above; the calls of the build are dropped. The
  // first build names the node-fed uniforms, the second (a value change
  // through a shader slot keeps both sources) links with the reported lists.
  void Build() {
    // This first evaluation is needed for its generated names: FedName, called by the next line,
    // looks them up in the fragment source it leaves behind.
    pass->Evaluate();
    ReportLinkedProgram();
    pass->Notify(NodeMessage::ValueChanged, &pass->fragmentShader, nullptr);
    pass->Evaluate();
    ASSERT_TRUE(pass->IsReady());
    drawing->calls.clear();
  }

  // Owns what Make creates; the node pointers below merely borrow from it.
  std::vector<std::unique_ptr<Node>> nodes;
  StubNode* vertexStub = nullptr;
  StubNode* fragmentStub = nullptr;
  Vec4Node* colour = nullptr;
  FloatNode* scale = nullptr;
  TextureNode* picture = nullptr;
  Texture* pictureTexture = nullptr;
  Texture* sceneColour = nullptr;
  Pass* pass = nullptr;
};

// Flattens the matrix in its storage order, the form in which a recorded SetUniform call keeps its
// values.
std::vector<float> Floats(const Matrix4& m) { return std::vector<float>(m.m, m.m + 16); }

}  // namespace

TEST_F(PassTest, ApplySendsStateProgramUniformsAndSamplersInProgramOrder) {
  Build();
  GlobalUniforms globals;
  globals.gTransformation = Translation(vec3{1, 2, 3});
  globals.gRenderTargetSize = vec2{1920, 1080};
  globals.gGBufferSourceA = sceneColour;  // gDepthBufferSource stays none
  // Each value differs from the defaults of a new pass (true, 2, 2), so a state that was not taken
  // from here would show up as something other than {0, 1, 1}.
  pass->renderState = RenderState{false, 1, 1};
  pass->Apply(globals);

  // SetTexture holds location, handle, unit and a flag that is 1 just for sceneColour. The depth
  // source left at none is still sent, with handle 0, and still takes unit 0, so the picture gets
  // unit 1.
  const std::vector<DrawingCall> expected = {
      {"SetRenderState", {0, 1, 1}, {}, {}},
      {"SetShaderProgram", {pass->GetProgram()}, {}, {}},
      {"SetUniform", {4, 0}, {2.0f}, {}},
      {"SetUniform", {1, 5}, Floats(globals.gTransformation), {}},
      {"SetUniform", {9, 1}, {1920, 1080}, {}},
      {"SetUniform", {6, 3}, {0.25f, 0.5f, 0.75f, 1.0f}, {}},
      {"SetTexture", {20, 0, 0, 0}, {}, {}},
      {"SetTexture", {21, pictureTexture->handle, 1, 0}, {}, {}},
      {"SetTexture", {22, sceneColour->handle, 2, 1}, {}, {}},
  };
  // Comparing the whole list also catches extra or reordered calls, such as one for gl_NotOurs.
  EXPECT_EQ(drawing->calls, expected);
  EXPECT_EQ(pass->GetAttributes().size(), 1u);
  EXPECT_EQ(pass->GetAttributes()[0].name, "aPosition");
}

TEST_F(PassTest, GlobalOfBothStagesGetsOneBindingAndUnusedUniformsNone) {
  Build();
  const std::vector<Pass::Binding>& uniforms = pass->GetUniformBindings();
  ASSERT_EQ(uniforms.size(), 4u);  // gl_NotOurs has no record, gTime was not reported
  // Counts the bindings with global index 6, that of gRenderTargetSize. A binding made per stage
  // instead of per reported uniform would bring this to 2.
  int renderTargetSize = 0;
  for (const Pass::Binding& binding : uniforms) {
    EXPECT_NE(binding.globalIndex, 0) << "gTime is dropped by the compiler";
    renderTargetSize += binding.globalIndex == 6;
  }
  EXPECT_EQ(renderTargetSize, 1);
  // The scale is first in the reported list, so it is binding 0. A uniform fed by a node carries
  // that node and NotAGlobal in place of a global index.
  EXPECT_EQ(uniforms[0].sourceNode, scale);
  EXPECT_EQ(uniforms[0].globalIndex, NotAGlobal);
  EXPECT_EQ(uniforms[0].type, NodeType::Float);
}

TEST_F(PassTest, FragmentTextChangeRebuildsOnlyTheFragmentAndDeletesTheOldProgram) {
  Build();
  uint32_t oldProgram = pass->GetProgram();
  const ShaderSource* vertexSource = pass->GetVertexSource();
  // A copy, because the source object is expected to survive the rebuild and could have been
  // rewritten in place.
  std::string vertexText = vertexSource->text;
  LogCapture log;

  std::string edited = FragmentText;
  // 16 is the length of "uColour * uScale", so exactly that product is replaced.
  edited.replace(edited.find("uColour * uScale"), 16, "uColour * uScale * 0.5");
  fragmentStub->SetSource(edited);
  // Setting the source just marks the pass as out of date; the build waits for Evaluate.
  EXPECT_FALSE(pass->IsUpToDate());
  pass->Evaluate();

  ASSERT_TRUE(pass->IsReady());
  EXPECT_NE(pass->GetProgram(), oldProgram);
  EXPECT_EQ(pass->GetVertexSource(), vertexSource);  // the same object, reused
  EXPECT_NE(pass->GetFragmentSource()->text.find("uColour * uScale * 0.5"), std::string::npos);
  std::vector<std::string> operations = drawing->Operations();
  ASSERT_EQ(operations.size(), 2u);
  // The old program is destroyed before the new one is created, so the order of the two calls is
  // part of the check.
  EXPECT_EQ(drawing->calls[0], (DrawingCall{"DestroyShaderProgram", {oldProgram}, {}, {}}));
  EXPECT_EQ(operations[1], "CreateShaderFromSource");
  // The program text begins with the vertex text and a newline, hence the extra character in the
  // compared length.
  EXPECT_EQ(drawing->calls[1].text.substr(0, vertexText.size() + 1), vertexText + "\n");
  // Only the fragment stage is generated again.
  EXPECT_EQ(log.records.size(), 2u);
  EXPECT_TRUE(log.Contains(L"Building shader source for 'test-fragment'..."));
  // The match includes the bracketed prefix and its number, so a change to either in the log
  // message breaks this test.
  EXPECT_TRUE(log.Contains(L"[Pass::Operate():79]: Building render pipeline..."));
}

TEST_F(PassTest, VertexTextChangeKeepsTheFragmentSource) {
  Build();
  const ShaderSource* fragmentSource = pass->GetFragmentSource();
  // The pointer check below would still pass if the same object had been filled with new text, so
  // the text is kept for comparison as well.
  std::string fragmentText = fragmentSource->text;
  LogCapture log;
  std::string edited = VertexText;
  // 20 is the length of "vec4(aPosition, 1.0)", the part replaced.
  edited.replace(edited.find("vec4(aPosition, 1.0)"), 20, "vec4(aPosition * 2.0, 1.0)");
  vertexStub->SetSource(edited);
  pass->Evaluate();

  EXPECT_EQ(pass->GetFragmentSource(), fragmentSource);
  EXPECT_EQ(pass->GetFragmentSource()->text, fragmentText);
  EXPECT_NE(pass->GetVertexSource()->text.find("aPosition * 2.0"), std::string::npos);
  EXPECT_TRUE(log.Contains(L"Building shader source for 'test-vertex'..."));
  EXPECT_FALSE(log.Contains(L"Building shader source for 'test-fragment'..."));
  EXPECT_EQ(drawing->Count("CreateShaderFromSource"), 1u);
  EXPECT_EQ(drawing->Count("DestroyShaderProgram"), 1u);
}

TEST_F(PassTest, ValueChangeReachesTheUniformWithoutARebuild) {
  Build();
  uint32_t program = pass->GetProgram();
  Material* material = Make<Material>();
  // The listener sits behind the material, so a change to the scale has to travel through the
  // fragment stub, the pass and the material before it is counted.
  material->solidPass.Connect(pass);
  Listener* listener = Make<Listener>();
  listener->input.Connect(material);
  // Drops whatever connecting has sent, leaving the change of value as the sole source of
  // messages.
  listener->messages.clear();

  scale->SetValue(3.0f);

  EXPECT_EQ(listener->Count(NodeMessage::RenderStateChanged), 1);
  EXPECT_TRUE(pass->IsUpToDate());
  pass->Evaluate();
  EXPECT_EQ(drawing->Count("CreateShaderFromSource"), 0u);
  EXPECT_EQ(pass->GetProgram(), program);
  // The new value is picked up when Apply runs: the same program receives 3 at location 4, where
  // Build had left the scale at 2.
  pass->Apply(GlobalUniforms{});
  std::vector<DrawingCall> uniforms = drawing->CallsOf("SetUniform");
  ASSERT_FALSE(uniforms.empty());
  EXPECT_EQ(uniforms[0], (DrawingCall{"SetUniform", {4, 0}, {3.0f}, {}}));
}

TEST_F(PassTest, FailedLinkLeavesThePassEmptyAndNotReady) {
  Build();
  uint32_t oldProgram = pass->GetProgram();
  drawing->failShaders = true;
  LogCapture log;
  // An added newline is enough to count as a source change while the shader's meaning stays the
  // same, so the failure comes from failShaders alone.
  fragmentStub->SetSource(std::string(FragmentText) + "\n");
  pass->Evaluate();

  EXPECT_FALSE(pass->IsReady());
  EXPECT_TRUE(pass->GetUniformBindings().empty());
  EXPECT_TRUE(pass->GetSamplerBindings().empty());
  EXPECT_TRUE(pass->GetAttributes().empty());
  // The old program is given up even though its replacement fails; the pass does not fall back to
  // it.
  EXPECT_EQ(drawing->CallsOf("DestroyShaderProgram"), (std::vector<DrawingCall>{{"DestroyShaderProgram", {oldProgram}, {}, {}}}));
  // Stops the test here if nothing was logged, since back() on an empty list is undefined.
  ASSERT_FALSE(log.records.empty());
  EXPECT_EQ(log.records.back().level, Error);
  EXPECT_EQ(log.records.back().text, L"[Pass::Operate():116]: Missing shader compilation result.");

  // Nothing is retried until something changes.
  drawing->failShaders = false;
  pass->Evaluate();
  EXPECT_FALSE(pass->IsReady());
  scale->SetValue(5.0f);  // a value change asks for a redraw, not a rebuild
  pass->Evaluate();
  EXPECT_FALSE(pass->IsReady());
  // Editing the other stage is enough for a new attempt: the rebuild links both stages, and the
  // failed fragment edit is still in place.
  vertexStub->SetSource(std::string(VertexText) + "\n");
  pass->Evaluate();
  EXPECT_TRUE(pass->IsReady());
}

TEST_F(PassTest, EmptyShaderSlotLogsAndStaysNotReady) {
  Pass* empty = Make<Pass>();
  empty->vertexShader.Connect(vertexStub);
  LogCapture log;
  empty->Evaluate();
  EXPECT_FALSE(empty->IsReady());
  // Up to date means the present inputs have been tried, not that they gave a program. IsReady
  // tells whether there is one to draw with.
  EXPECT_TRUE(empty->IsUpToDate());
  EXPECT_TRUE(log.Contains(L"stub is nullptr"));
  EXPECT_EQ(drawing->Count("CreateShaderFromSource"), 0u);

  // Filling the missing slot makes the pass out of date again, so the next Evaluate builds without
  // any other notice.
  empty->fragmentShader.Connect(fragmentStub);
  empty->Evaluate();
  EXPECT_TRUE(empty->IsReady());
}

TEST_F(PassTest, DestroyingAPassDeletesItsProgram) {
  Build();
  uint32_t program = pass->GetProgram();
  // Erasing the owning pointer runs the destructor and leaves the pass member dangling, which is
  // why the program was read beforehand.
  std::erase_if(nodes, [this](const std::unique_ptr<Node>& node) { return node.get() == pass; });
  EXPECT_EQ(drawing->CallsOf("DestroyShaderProgram"), (std::vector<DrawingCall>{{"DestroyShaderProgram", {program}, {}, {}}}));
}

TEST_F(PassTest, NewPassDefaultsAndMessagesFromOtherSlotsAreIgnored) {
  // Lives on the stack rather than in the node list, and is never evaluated, so it holds no
  // program when it goes out of scope.
  Pass fresh;
  EXPECT_TRUE(fresh.renderState.depthTest);
  EXPECT_EQ(fresh.renderState.cullMode, 2);
  EXPECT_EQ(fresh.renderState.blendMode, 2);
  EXPECT_EQ(fresh.GetProgram(), Pass::NoProgram);

  Build();
  Listener* listener = Make<Listener>();
  listener->input.Connect(pass);
  listener->messages.clear();
  // Three cases that must do nothing: a slot of another node, no slot at all, and a shader slot
  // with a message the pass does not act on.
  pass->Notify(NodeMessage::SourceChanged, &listener->input, nullptr);  // not a shader slot
  pass->Notify(NodeMessage::ValueChanged, nullptr, nullptr);
  pass->Notify(NodeMessage::NameChanged, &pass->vertexShader, nullptr);
  EXPECT_TRUE(pass->IsUpToDate());
  EXPECT_TRUE(listener->messages.empty());
  pass->Notify(NodeMessage::ValueChanged, &pass->vertexShader, nullptr);
  EXPECT_FALSE(pass->IsUpToDate());
  EXPECT_NE(pass->GetVertexSource(), nullptr);  // a value change keeps the sources
  // Exactly one message in total, which also shows that the three ignored calls passed nothing on.
  EXPECT_EQ(listener->messages, std::vector<NodeMessage>{NodeMessage::RenderStateChanged});
}
