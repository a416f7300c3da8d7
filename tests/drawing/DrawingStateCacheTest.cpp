// The DrawingOpenGL state cache, measured by the GL calls that reach the
// driver rather than by the cache's own bookkeeping.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drawing/DrawingOpenGL.h"
#include "support/GLTestContext.h"

namespace {

class DrawingStateCacheTest : public GLTestContext {
 protected:
  void SetUp() override {
    GLTestContext::SetUp();
    drawing = std::make_unique<DrawingOpenGL>();
  }
  void TearDown() override {
    drawing.reset();
    GLTestContext::TearDown();
  }

  // A program whose only use here is to receive sampler unit numbers.
  GLuint SamplerProgram() {
    auto program = drawing->CreateShaderFromSource(
        "#version 450\nvoid main() { gl_Position = vec4(0.0); }\n",
        "#version 450\nuniform sampler2D uTex;\nout vec4 o;\nvoid main() { o = texture(uTex, vec2(0.5)); }\n");
    // EXPECT and not ASSERT, because gtest's fatal assertions work only in functions that return
    // void. A failed program therefore comes back as 0.
    EXPECT_NE(program, nullptr);
    return program ? program->program : 0;
  }

  std::unique_ptr<DrawingOpenGL> drawing;
};

// The second value defaults to 0, which is what the expectations use for calls with a single
// argument such as glDisable.
GLCall Call(const char* function, uint32_t first, uint32_t second = 0) { return {function, first, second}; }

}  // namespace

TEST_F(DrawingStateCacheTest, ResetStateForcesTheStartStateWhateverTheCacheHolds) {
  GLCallRecorder recorder;
  drawing->ResetState();
  // The device is new and these features are already off, yet the calls are expected: a reset must
  // not trust the cache. The clear colour is recorded as packed red, green, blue and an alpha up
  // to 255, so this is opaque black.
  EXPECT_EQ(recorder.Calls(), (std::vector<GLCall>{Call("glDisable", GL_CULL_FACE), Call("glDisable", GL_BLEND),
                                                   Call("glDisable", GL_DEPTH_TEST), Call("glClearColor", 0, 255)}));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  GLboolean depthMask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  EXPECT_TRUE(depthMask);
}

TEST_F(DrawingStateCacheTest, BindsReachGLOncePerChangeAndAgainAfterResetState) {
  GLuint program = SamplerProgram();
  drawing->SetShaderProgram(program);
  GLint location = glGetUniformLocation(program, "uTex");
  uint32_t vertexBuffer = drawing->CreateVertexBuffer(64);
  uint32_t indexBuffer = drawing->CreateIndexBuffer(64);
  uint32_t color = drawing->CreateTexture(4, 4, RGBA8, false, false);
  uint32_t framebuffer = drawing->CreateFramebuffer(0, color, false, false);
  uint32_t texture = drawing->CreateTexture(4, 4, RGBA8, false, false);

  auto bindAll = [&] {
    drawing->SetVertexBuffer(vertexBuffer);
    drawing->SetIndexBuffer(indexBuffer);
    drawing->SetFramebuffer(framebuffer);
    drawing->SetTexture(location, texture, 3, false);
  };
  // In the order of bindAll. The unit has to be selected before the texture, because glBindTexture
  // acts on the active unit; unit 3 gives GL_TEXTURE3.
  const std::vector<GLCall> everyBind = {
      Call("glBindBuffer", GL_ARRAY_BUFFER, vertexBuffer), Call("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, indexBuffer),
      Call("glBindFramebuffer", GL_FRAMEBUFFER, framebuffer), Call("glActiveTexture", GL_TEXTURE3),
      Call("glBindTexture", GL_TEXTURE_2D, texture)};

  // Fills the cache before recording starts, so the repetition below has nothing left to change.
  bindAll();
  GLCallRecorder recorder;
  bindAll();
  EXPECT_TRUE(recorder.Calls().empty());

  drawing->ResetState();
  // Drops the calls that ResetState made itself, leaving only the binds that follow it.
  recorder.Clear();
  bindAll();
  EXPECT_EQ(recorder.Calls(), everyBind);
  GLint boundUnit3 = 0;
  // The indexed query names the unit directly and so leaves the active unit alone.
  glGetIntegeri_v(GL_TEXTURE_BINDING_2D, 3, &boundUnit3);
  EXPECT_EQ(static_cast<uint32_t>(boundUnit3), texture);

  drawing->DestroyFramebuffer(framebuffer);
  drawing->DestroyTexture(texture);
  drawing->DestroyTexture(color);
  drawing->DestroyVertexBuffer(vertexBuffer);
  drawing->DestroyIndexBuffer(indexBuffer);
  drawing->DestroyShaderProgram(program);
}

TEST_F(DrawingStateCacheTest, RenderStateChangesReachGLOnlyWhenTheyDiffer) {
  // A RenderState holds depth test, cull mode and blend mode in that order; cull mode 2 and blend
  // mode 0 mean off. Only the step from the first state to the second is recorded.
  struct Case {
    const char* name;
    RenderState from;
    RenderState to;
    std::vector<GLCall> expected;
  };
  // Going from blend mode 1 to 2 changes the function without enabling blending again. Cull modes
  // 0 and 1 give GL the same settings, but the cache compares the mode numbers, so moving between
  // them repeats both calls.
  const Case cases[] = {
      {"same state twice", {true, 1, 2}, {true, 1, 2}, {}},
      {"blend 1 then 2 keeps blending on", {false, 2, 1}, {false, 2, 2},
       {Call("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)}},
      {"blend 2 then 1", {false, 2, 2}, {false, 2, 1}, {Call("glBlendFunc", GL_ONE, GL_ONE)}},
      {"blend off", {false, 2, 1}, {false, 2, 0}, {Call("glDisable", GL_BLEND)}},
      {"unknown blend mode leaves the device", {false, 2, 1}, {false, 2, 9}, {}},
      {"cull 0 then 1 compares modes by value", {false, 0, 0}, {false, 1, 0},
       {Call("glEnable", GL_CULL_FACE), Call("glCullFace", GL_FRONT)}},
      {"cull off", {false, 1, 0}, {false, 2, 0}, {Call("glDisable", GL_CULL_FACE)}},
      {"unknown cull mode leaves the device", {false, 1, 0}, {false, 3, 0}, {}},
      {"depth, cull and blend in that order", {false, 2, 0}, {true, 0, 2},
       {Call("glEnable", GL_DEPTH_TEST), Call("glEnable", GL_CULL_FACE), Call("glCullFace", GL_FRONT),
        Call("glEnable", GL_BLEND), Call("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)}},
      {"depth off", {true, 2, 0}, {false, 2, 0}, {Call("glDisable", GL_DEPTH_TEST)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each case the same start, so that its result does not depend on the case before it.
    drawing->ResetState();
    drawing->SetRenderState(c.from);
    GLCallRecorder recorder;
    drawing->SetRenderState(c.to);
    EXPECT_EQ(recorder.Calls(), c.expected);
  }
}

TEST_F(DrawingStateCacheTest, UnknownBlendModeRemembersWhetherBlendingIsOn) {
  drawing->SetRenderState({false, 2, 1});
  // Mode 9 sends nothing, so blending stays on from mode 1. The cache has to remember that: if it
  // took 9 for off, the change to mode 2 would bring a needless glEnable.
  drawing->SetRenderState({false, 2, 9});
  GLCallRecorder recorder;
  drawing->SetRenderState({false, 2, 2});
  EXPECT_EQ(recorder.Calls(), (std::vector<GLCall>{Call("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)}));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(DrawingStateCacheTest, ClearSetsTheColourOnceAndClearsOnlyWhatIsAsked) {
  uint32_t color = drawing->CreateTexture(2, 2, RGBA8, false, false);
  drawing->CreateFramebuffer(0, color, false, false);
  drawing->Clear(true, false, 0x0000FF);

  GLCallRecorder recorder;
  // A clear of nothing still passes the colour on. The second call finds it unchanged, which
  // leaves one glClearColor for the two.
  drawing->Clear(false, false, 0xFF8000);
  drawing->Clear(false, false, 0xFF8000);
  EXPECT_EQ(recorder.Calls(), (std::vector<GLCall>{Call("glClearColor", 0xFF8000, 255)}));
  uint8_t pixel[4] = {};
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0], 0);  // the zero mask left the blue clear in place
  EXPECT_EQ(pixel[2], 255);

  // The colour is already set from the calls above; now it reaches the pixel. 0xFF8000 splits into
  // 0xFF = 255, 0x80 = 128 and 0.
  drawing->Clear(true, false, 0xFF8000);
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(pixel[1], 128);
  EXPECT_EQ(pixel[2], 0);
  EXPECT_EQ(pixel[3], 255);
  drawing->SetFramebuffer(0);
  drawing->DestroyTexture(color);
}

TEST_F(DrawingStateCacheTest, DeletedObjectsLeaveNoStaleBindingBehind) {
  // A texture bound on unit 0, deleted; the next texture may get its name.
  uint32_t first = drawing->CreateTexture(2, 2, RGBA8, false, false);
  drawing->DestroyTexture(first);
  GLCallRecorder recorder;
  uint32_t second = drawing->CreateTexture(2, 2, RGBA8, false, false);
  EXPECT_EQ(second, first) << "the driver did not reuse the texture name";
  // GL drops a binding when its texture is deleted. A cache that still held the old name would
  // find the reused one already bound and skip this call, leaving nothing bound on the unit.
  EXPECT_EQ(recorder.Count("glBindTexture"), 1u);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<uint32_t>(bound), second);

  uint32_t buffer = drawing->CreateVertexBuffer(16);
  drawing->DestroyVertexBuffer(buffer);
  recorder.Clear();
  uint32_t reused = drawing->CreateIndexBuffer(16);  // buffers share one name space
  EXPECT_EQ(reused, buffer);
  EXPECT_EQ(recorder.Calls(), (std::vector<GLCall>{Call("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, reused)}));
  recorder.Clear();
  // This name was bound to GL_ARRAY_BUFFER before its deletion, and since then only to the index
  // target. The cache must have forgotten the old binding, or this call would not reach GL.
  drawing->SetVertexBuffer(reused);
  EXPECT_EQ(recorder.Calls(), (std::vector<GLCall>{Call("glBindBuffer", GL_ARRAY_BUFFER, reused)}));

  uint32_t framebuffer = drawing->CreateFramebuffer(0, second, false, false);
  drawing->DestroyFramebuffer(framebuffer);
  recorder.Clear();
  drawing->SetFramebuffer(0);
  // GL itself falls back to framebuffer 0 when the bound one is deleted, but the cache does not
  // rely on that and the explicit bind still goes through.
  EXPECT_EQ(recorder.Calls(), (std::vector<GLCall>{Call("glBindFramebuffer", GL_FRAMEBUFFER, 0)}));

  drawing->DestroyTexture(second);
  drawing->DestroyIndexBuffer(reused);
}

TEST_F(DrawingStateCacheTest, MultisampleTextureCreationRecordsTheFinalUnbind) {
  uint32_t texture = drawing->CreateTexture(4, 4, RGBA16F, true, false);
  GLint program = static_cast<GLint>(SamplerProgram());
  drawing->SetShaderProgram(program);
  GLCallRecorder recorder;
  // GL ignores a uniform location of -1, so these calls exercise the texture binding alone.
  // Creation binds the texture to set it up and then binds 0, and the cache has to hold that last
  // 0 for this call to be silent.
  drawing->SetTexture(-1, 0, 0, true);  // already 0 after creation
  EXPECT_TRUE(recorder.Calls().empty());
  drawing->SetTexture(-1, texture, 0, true);
  // No glActiveTexture is expected, since unit 0 is already the active one.
  EXPECT_EQ(recorder.Calls(), (std::vector<GLCall>{Call("glBindTexture", GL_TEXTURE_2D_MULTISAMPLE, texture)}));
  drawing->SetTexture(-1, 0, 0, true);
  drawing->DestroyTexture(texture);
  drawing->DestroyShaderProgram(program);
}

TEST_F(DrawingStateCacheTest, TheFixtureReportsErrorsTheDriverRaises) {
  glBindBuffer(GL_ARRAY_BUFFER, 0xBADu);  // never generated: an error in core profiles
  // Checked right after the faulty call, so the driver's report has to arrive before glBindBuffer
  // returns.
  ASSERT_FALSE(ReportedErrors().empty());
  // Removes the error raised on purpose, so that it is not left behind for the fixture.
  ReportedErrors().clear();
}
