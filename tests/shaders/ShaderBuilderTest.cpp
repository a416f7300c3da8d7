// GLSL generation from stub graphs: whole generated texts against expected
// literals, the lists handed to passes, every failure path, and Khronos'
// reference compiler run over the texts of realistic graphs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "nodes/GlobalUniforms.h"
#include "shaders/ShaderBuilder.h"
#include "shaders/StubNode.h"
#include "support/LogCapture.h"

namespace {

// Builds small graphs of stub nodes, turns them into GLSL through ShaderBuilder::FromStub, and
// checks the generated text, the lists of inputs, outputs, uniforms and samplers, and the log. A
// test parses its stubs from text, links parameters to value nodes or other stubs, and then builds
// from the root stub with a prefix that names the uniforms. The fixture owns the nodes, so the raw
// pointers stay usable for the whole test. The compile tests at the end pass generated texts to
// glslangValidator, since matching a literal does not prove that the GLSL is valid.
class ShaderBuilderTest : public testing::Test {
 protected:
  // The pointer is taken before ownership moves into the vector and stays valid when the vector
  // grows, because the node itself does not move.
  StubNode* Stub(const char* text) {
    auto stub = std::make_unique<StubNode>();
    stub->SetSource(text);
    StubNode* result = stub.get();
    nodes.push_back(std::move(stub));
    return result;
  }
  // Makes a node from its constructor arguments, or with none, as for a StubNode that has never
  // been given a source.
  template <class N, class... Args>
  N* Value(Args... args) {
    nodes.push_back(std::make_unique<N>(args...));
    return static_cast<N*>(nodes.back().get());
  }
  // Parameter slots come from the stub's parsed text, so SetSource must have run first. EXPECT is
  // used because an ASSERT cannot return from a function that has a result.
  static Slot* Param(StubNode* stub, const char* name) {
    Slot* slot = stub->FindSlot(name);
    EXPECT_NE(slot, nullptr) << name;
    return slot;
  }
  // Connect reports whether the slot took the node; a refused link fails here and not later as a
  // puzzling difference in the text.
  static void Link(StubNode* stub, const char* param, Node* node) { ASSERT_TRUE(Param(stub, param)->Connect(node)); }

  std::vector<std::unique_ptr<Node>> nodes;
};

// Has one of each kind of declaration: a value parameter, a sampler parameter, a global and an
// output. Both the worked example and the ES comparison use it.
const char* const shadeText = R"(:name "Shade"
:returns vec4
:param float brightness
:param sampler2D diffuse
:global float gTime
:output vec4 GBufferTargetA
SHADER { return texture(diffuse, vec2(0.5)) * brightness; }
)";

TEST_F(ShaderBuilderTest, WorkedExample) {
  StubNode* shade = Stub(shadeText);
  FloatNode* brightness = Value<FloatNode>(0.75f);
  // Only brightness is linked; diffuse is left on its default node to show that an unlinked
  // parameter still gets a uniform.
  Link(shade, "brightness", brightness);
  // Capturing starts after the nodes are set up, so the log holds only what the build writes.
  LogCapture log;

  std::unique_ptr<ShaderSource> source = ShaderBuilder::FromStub(shade, "fragment");

  ASSERT_TRUE(source);
  // SHADER expands to the function's signature, which turns the stub's body into a definition, and
  // is undefined again so the next stub can reuse the name. The sampler is not a function
  // argument: diffuse becomes a macro for its uniform. Values and samplers share one counter,
  // hence 1 for brightness and 2 for diffuse, while the global keeps its own name.
  EXPECT_EQ(source->text, R"(#version 450 core
layout (location = 0) out vec4 GBufferTargetA;
uniform float gTime;
uniform float fragment_uniform_1;
uniform sampler2D fragment_uniform_2;

#define diffuse fragment_uniform_2
#define SHADER vec4 _func_1(float brightness)
SHADER { return texture(diffuse, vec2(0.5)) * brightness; }
#undef SHADER
#undef diffuse

void main() {
  vec4 _var_1 = _func_1(fragment_uniform_1);
}
)");
  EXPECT_TRUE(source->inputs.empty());
  ASSERT_EQ(source->outputs.size(), 1u);
  EXPECT_EQ(source->outputs[0]->name, "GBufferTargetA");
  EXPECT_EQ(source->outputs[0]->type, NodeType::Vec4);
  EXPECT_EQ(source->outputs[0]->location, 0);

  // Two entries although the text declares three uniforms: the sampler goes into a list of its
  // own. The global comes first, then the uniform fed by a node.
  ASSERT_EQ(source->uniforms.size(), 2u);
  const ShaderUniform& time = *source->uniforms[0];
  EXPECT_EQ(time.name, "gTime");
  EXPECT_EQ(time.type, NodeType::Float);
  // An entry gets its value from one of two places: a global has an index and no node, a parameter
  // has a node and NotAGlobal.
  EXPECT_EQ(time.sourceNode, nullptr);
  EXPECT_EQ(time.globalIndex, 0);
  const ShaderUniform& fed = *source->uniforms[1];
  EXPECT_EQ(fed.name, "fragment_uniform_1");
  EXPECT_EQ(fed.sourceNode, brightness);
  EXPECT_EQ(fed.globalIndex, NotAGlobal);

  ASSERT_EQ(source->samplers.size(), 1u);
  const ShaderUniform& sampler = *source->samplers[0];
  EXPECT_EQ(sampler.name, "fragment_uniform_2");
  EXPECT_EQ(sampler.type, NodeType::Texture);
  EXPECT_EQ(sampler.sourceNode, Param(shade, "diffuse")->GetNode()) << "the slot's own default node";
  EXPECT_EQ(sampler.globalIndex, NotAGlobal);
  EXPECT_FALSE(sampler.multisample);

  // The whole record is compared, including the function name and number in its prefix.
  ASSERT_EQ(log.records.size(), 1u);
  EXPECT_EQ(log.records[0].level, Info);
  EXPECT_EQ(log.records[0].text, L"[ShaderBuilder::ShaderBuilder():23]: Building shader source for 'Shade'...");
}

TEST_F(ShaderBuilderTest, BareVoidStub) {
  // Without a :returns line the function is void, so main calls it without storing a result.
  StubNode* stub = Stub(":name \"Bare\"\nSHADER { }\n");
  EXPECT_EQ(ShaderBuilder::FromStub(stub, "vertex")->text, R"(#version 450 core

#define SHADER void _func_1()
SHADER { }
#undef SHADER

void main() {
  _func_1();
}
)");
}

// For OpenGL ES 3.0 / WebGL 2 only the lines before the body differ: the
// version and the default precisions (none for floats in fragment shaders,
// lowp for samplers otherwise).
TEST_F(ShaderBuilderTest, EsTextIsTheSameBodyAfterTheEsVersionAndPrecisions) {
  StubNode* shade = Stub(shadeText);
  Link(shade, "brightness", Value<FloatNode>(0.75f));
  // Both texts come from the same stub and prefix. Numbering starts afresh for each build, so the
  // bodies can be compared character by character.
  const std::string desktop = ShaderBuilder::FromStub(shade, "fragment")->text;
  const std::string es = ShaderBuilder::FromStub(shade, "fragment", ShaderLanguage::GlslEs300)->text;
  const std::string desktopVersion = "#version 450 core\n";
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with the version line. The substr below relies on it.
  ASSERT_EQ(desktop.rfind(desktopVersion, 0), 0u);
  EXPECT_EQ(es, "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n" +
                    desktop.substr(desktopVersion.size()));
}

TEST_F(ShaderBuilderTest, StubFeedingAFloatParameter) {
  StubNode* pulse = Stub(":name \"Pulse\"\n:returns float\nSHADER { return 0.5; }\n");
  StubNode* main = Stub(":name \"Main\"\n:returns vec4\n:param float amount\nSHADER { return vec4(amount); }\n");
  // The linked stub is written first and becomes _func_1, although the build starts from Main. Its
  // result is passed on as _var_1, so amount needs no uniform.
  Link(main, "amount", pulse);
  EXPECT_EQ(ShaderBuilder::FromStub(main, "fragment")->text, R"(#version 450 core

#define SHADER float _func_1()
SHADER { return 0.5; }
#undef SHADER

#define SHADER vec4 _func_2(float amount)
SHADER { return vec4(amount); }
#undef SHADER

void main() {
  float _var_1 = _func_1();
  vec4 _var_2 = _func_2(_var_1);
}
)");
}

TEST_F(ShaderBuilderTest, SharedStubIsCollectedAndCalledOnce) {
  StubNode* shared = Stub(":name \"Shared\"\n:returns float\nSHADER { return 1.0; }\n");
  StubNode* left = Stub(":name \"Left\"\n:returns float\n:param float x\nSHADER { return x; }\n");
  StubNode* right = Stub(":name \"Right\"\n:returns float\n:param float y\n:param vec3 gain\nSHADER { return y * gain.x; }\n");
  StubNode* combine = Stub(":name \"Combine\"\n:param float a\n:param float b\nSHADER { }\n");
  // Both middle stubs read from the same one, so a walk that did not remember visited stubs would
  // emit it twice.
  Link(left, "x", shared);
  Link(right, "y", shared);
  Link(combine, "a", left);
  Link(combine, "b", right);
  std::unique_ptr<ShaderSource> source = ShaderBuilder::FromStub(combine, "vertex");
  // _var_1 is passed to both _func_2 and _func_3, so the shared function runs once. Only gain is
  // left unlinked, and it alone becomes a uniform.
  EXPECT_EQ(source->text, R"(#version 450 core
uniform vec3 vertex_uniform_1;

#define SHADER float _func_1()
SHADER { return 1.0; }
#undef SHADER

#define SHADER float _func_2(float x)
SHADER { return x; }
#undef SHADER

#define SHADER float _func_3(float y, vec3 gain)
SHADER { return y * gain.x; }
#undef SHADER

#define SHADER void _func_4(float a, float b)
SHADER { }
#undef SHADER

void main() {
  float _var_1 = _func_1();
  float _var_2 = _func_2(_var_1);
  float _var_3 = _func_3(_var_1, vertex_uniform_1);
  _func_4(_var_2, _var_3);
}
)");
  ASSERT_EQ(source->uniforms.size(), 1u);
  EXPECT_EQ(source->uniforms[0]->type, NodeType::Vec3);
}

TEST_F(ShaderBuilderTest, InputsOutputsAndGlobalsAcrossStubs) {
  // The two stubs overlap on purpose: vUV and gTime are declared in both and must appear once in
  // the result.
  StubNode* first = Stub(R"(:name "First"
:returns vec3
:input vec2 vUV
:input vec3 vNormal
:global float gTime
:global sampler2DMS gDepthBufferSource
:output vec4 GBufferTargetC
SHADER { return vNormal; }
)");
  StubNode* second = Stub(R"(:name "Second"
:param vec3 normal
:input vec4 aColor
:input vec2 vUV
:input float ZDepth
:global float gTime
:global vec2 gPixelSize
:global sampler2D gPPGauss
:output vec4 Color
SHADER { Color = aColor; }
)");
  Link(second, "normal", first);
  std::unique_ptr<ShaderSource> source = ShaderBuilder::FromStub(second, "fragment");
  // Inputs are sorted by name in byte order, so the capital of ZDepth puts it before aColor.
  // Outputs are not: GBufferTargetC, from the stub collected first, stays ahead of Color.
  EXPECT_EQ(source->text, R"(#version 450 core
in float ZDepth;
in vec4 aColor;
in vec3 vNormal;
in vec2 vUV;
layout (location = 2) out vec4 GBufferTargetC;
out vec4 Color;
uniform float gTime;
uniform vec2 gPixelSize;
uniform sampler2DMS gDepthBufferSource;
uniform sampler2D gPPGauss;

#define SHADER vec3 _func_1()
SHADER { return vNormal; }
#undef SHADER

#define SHADER void _func_2(vec3 normal)
SHADER { Color = aColor; }
#undef SHADER

void main() {
  vec3 _var_1 = _func_1();
  _func_2(_var_1);
}
)");
  ASSERT_EQ(source->inputs.size(), 4u);
  EXPECT_EQ(source->inputs[0]->name, "ZDepth");
  // A location of -1 means that none was assigned, and the declaration then has no layout
  // qualifier.
  EXPECT_EQ(source->inputs[3]->location, -1);
  ASSERT_EQ(source->outputs.size(), 2u);
  // The last letter of a GBufferTarget name gives the location, counted from A = 0, so C is 2.
  // Color does not fit the pattern and gets -1.
  EXPECT_EQ(source->outputs[0]->location, 2);
  EXPECT_EQ(source->outputs[1]->location, -1);
  ASSERT_EQ(source->uniforms.size(), 2u);
  EXPECT_EQ(source->uniforms[1]->globalIndex, 9);
  ASSERT_EQ(source->samplers.size(), 2u);
  // The flag follows the declared type: sampler2DMS sets it, sampler2D does not.
  EXPECT_TRUE(source->samplers[0]->multisample);
  EXPECT_EQ(source->samplers[0]->globalIndex, 13);
  EXPECT_FALSE(source->samplers[1]->multisample);
}

TEST_F(ShaderBuilderTest, OutputLocations) {
  // B is followed by D to show that the location comes from the letter and not from the position
  // in the list: D is third but gets 3. The lower-case name shows that the match is
  // case-sensitive.
  StubNode* stub = Stub(":name \"O\"\n:output vec4 GBufferTargetA\n:output vec4 GBufferTargetB\n"
                        ":output vec4 GBufferTargetD\n:output vec4 gbuffertargetA\n");
  std::unique_ptr<ShaderSource> source = ShaderBuilder::FromStub(stub, "fragment");
  ASSERT_EQ(source->outputs.size(), 4u);
  EXPECT_EQ(source->outputs[0]->location, 0);
  EXPECT_EQ(source->outputs[1]->location, 1);
  EXPECT_EQ(source->outputs[2]->location, 3);
  EXPECT_EQ(source->outputs[3]->location, -1);
}

TEST_F(ShaderBuilderTest, UniformNumberingRestartsPerBuildAndPrefix) {
  StubNode* stub = Stub(":name \"U\"\n:param vec2 offset\n:param float scale\nSHADER { }\n");
  // The repeated "vertex" would show a counter kept per prefix between builds: its uniforms would
  // then start at 3.
  for (const char* prefix : {"vertex", "fragment", "vertex"}) {
    std::unique_ptr<ShaderSource> source = ShaderBuilder::FromStub(stub, prefix);
    ASSERT_EQ(source->uniforms.size(), 2u);
    EXPECT_EQ(source->uniforms[0]->name, std::string(prefix) + "_uniform_1");
    EXPECT_EQ(source->uniforms[1]->name, std::string(prefix) + "_uniform_2");
    EXPECT_NE(source->text.find("_func_1(" + std::string(prefix) + "_uniform_1, " + prefix + "_uniform_2);"),
              std::string::npos);
  }
}

TEST_F(ShaderBuilderTest, StubsLinkedInACycleEndTheCollection) {
  const char* text = ":name \"C\"\n:returns float\n:param float x\nSHADER { return x; }\n";
  StubNode* a = Stub(text);
  StubNode* b = Stub(text);
  Link(a, "x", b);
  Link(b, "x", a);
  // The walk goes from a to b and stops on meeting a again, so the build ends with two functions.
  // By the order used elsewhere, b comes first and takes its argument from _var_2, which is
  // declared only on the next line. The builder does not report this; the compiler does, as the
  // last test checks.
  EXPECT_EQ(ShaderBuilder::FromStub(a, "fragment")->text, R"(#version 450 core

#define SHADER float _func_1(float x)
SHADER { return x; }
#undef SHADER

#define SHADER float _func_2(float x)
SHADER { return x; }
#undef SHADER

void main() {
  float _var_1 = _func_1(_var_2);
  float _var_2 = _func_2(_var_1);
}
)");
}

// ---- Failures

TEST_F(ShaderBuilderTest, NoStub) {
  LogCapture log;
  // A null stub is the case here that returns no source at all. The failures below return a source
  // whose text is empty, so callers have to check both.
  EXPECT_EQ(ShaderBuilder::FromStub(nullptr, "vertex"), nullptr);
  // The leading number in a dumped line is the record's level: 0 for information, higher for more
  // serious messages.
  EXPECT_EQ(log.Dump(), "2 [ShaderBuilder::FromStub():6]: stub is nullptr\n");
}

TEST_F(ShaderBuilderTest, StubWithoutMetadata) {
  // A stub that never had SetSource called has no metadata. The build stops before it logs the
  // "Building" message.
  StubNode* stub = Value<StubNode>();
  LogCapture log;
  std::unique_ptr<ShaderSource> source = ShaderBuilder::FromStub(stub, "vertex");
  ASSERT_TRUE(source);
  EXPECT_EQ(source->text, "");
  EXPECT_TRUE(source->uniforms.empty() && source->samplers.empty() && source->outputs.empty());
  EXPECT_EQ(log.Dump(), "2 [ShaderBuilder::ShaderBuilder():19]: stub has no metadata.\n");
}

TEST_F(ShaderBuilderTest, ParameterWithoutSlotFailsAsIncomplete) {
  // These types can be declared as parameters but get no slot, so nothing can feed them. The valid
  // global in the stub shows that the text stays empty even when part of the graph is usable.
  for (const char* type : {"mat4", "int"}) {
    StubNode* stub = Stub((std::string(":name \"M\"\n:global float gTime\n:param ") + type + " m\nSHADER { }\n").c_str());
    LogCapture log;
    std::unique_ptr<ShaderSource> source = ShaderBuilder::FromStub(stub, "vertex");
    ASSERT_TRUE(source);
    EXPECT_EQ(source->text, "");
    EXPECT_EQ(log.Dump(),
              "0 [ShaderBuilder::ShaderBuilder():23]: Building shader source for 'M'...\n"
              "1 [ShaderBuilder::CollectDependencies():99]: Incomplete shader graph.\n"
              "2 [ShaderBuilder::ShaderBuilder():39]: Shader source creation failed\n")
        << type;
  }
}

TEST_F(ShaderBuilderTest, LinkedStubWithoutMetadataFails) {
  StubNode* main = Stub(":name \"Main\"\n:global float gTime\n:param float x\nSHADER { }\n");
  // The link itself succeeds, because connecting does not look at the metadata; the problem
  // appears only when the build reaches the linked stub.
  Link(main, "x", Value<StubNode>());
  LogCapture log;
  std::unique_ptr<ShaderSource> source = ShaderBuilder::FromStub(main, "vertex");
  ASSERT_TRUE(source);
  EXPECT_EQ(source->text, "");
  EXPECT_EQ(log.Dump(),
            "0 [ShaderBuilder::ShaderBuilder():23]: Building shader source for 'Main'...\n"
            "2 [ShaderBuilder::CollectStubMetadata():52]: Can't build shader source.\n"
            "2 [ShaderBuilder::ShaderBuilder():39]: Shader source creation failed\n");
}

// The GLSL names of the types that have one are checked by the reference
// compiler below; a type without one is reported.
TEST(ShaderBuilderTypes, ATypeWithoutAGlslNameIsReported) {
  LogCapture log;
  // Converting to std::string compares the characters and not two pointers.
  EXPECT_EQ(std::string(ShaderBuilder::GetTypeString(NodeType::Stub, false)), "UNKNOWN_TYPE");
  EXPECT_EQ(log.Dump(), "2 [ShaderBuilder::GetTypeString():302]: Unhandled type: 8\n");
}

// ---- The reference compiler

// Runs glslangValidator on text as a shader of the given stage ("vert",
// "frag"); returns its exit status, with its output in report.
int Validate(const std::string& text, const char* stage, std::string& report) {
  // The process id keeps test processes that run at the same time from overwriting each other's
  // file. The extension tells glslangValidator which stage to check.
  std::string path = testing::TempDir() + "shaderbuilder_" + std::to_string(getpid()) + "." + stage;
  // The temporary stream is destroyed at the end of this statement, which writes out and closes
  // the file before the command reads it.
  std::ofstream(path) << text;
  // Merges the error stream into the output, because the pipe carries only standard output.
  std::string command = "glslangValidator " + path + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) report.append(buffer, n);
  // pclose waits for the command and returns its wait status, not the bare exit code: on Linux an
  // exit code of 2 arrives as 512. Callers should therefore compare it only with 0.
  int status = pclose(pipe);
  std::remove(path.c_str());
  return status;
}

class ShaderBuilderCompileTest : public ShaderBuilderTest {
 protected:
  void SetUp() override {
    // A skip raised in SetUp also keeps the test body from running, so a machine without the tool
    // reports skipped tests and not failures.
    if (std::system("command -v glslangValidator >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "glslangValidator (glslang-tools) is not installed";
  }
  // The prefix only names the uniforms, while the stage picks the validator's rules, so the two
  // must be given as a matching pair: "vertex" with "vert", "fragment" with "frag".
  void ExpectValid(StubNode* stub, const char* prefix, const char* stage,
                   ShaderLanguage language = ShaderLanguage::Glsl450) {
    std::unique_ptr<ShaderSource> source = ShaderBuilder::FromStub(stub, prefix, language);
    ASSERT_TRUE(source);
    std::string report;
    // On failure the message shows the compiler's report and then the generated text it refers to.
    EXPECT_EQ(Validate(source->text, stage, report), 0) << report << "\n" << source->text;
  }
};

TEST_F(ShaderBuilderCompileTest, TransformVertexStub) {
  // The mat4 declarations work here because they are globals; as a parameter the same type makes
  // the build fail. The function returns nothing and writes gl_Position itself.
  StubNode* transform = Stub(R"(:name "Transform"
:input vec3 aPosition
:input vec2 aTexCoord
:output vec2 vTexCoord
:global mat4 gView
:global mat4 gProjection
:global mat4 gTransformation
SHADER {
  vTexCoord = aTexCoord;
  gl_Position = gProjection * gView * gTransformation * vec4(aPosition, 1.0);
}
)");
  ExpectValid(transform, "vertex", "vert");
  ExpectValid(transform, "vertex", "vert", ShaderLanguage::GlslEs300);
}

TEST_F(ShaderBuilderCompileTest, TexturedFragmentFedByAnotherStub) {
  // Both stubs use gTime, which must be declared only once for the result to compile.
  StubNode* pulse = Stub(R"(:name "Pulse"
:returns float
:param float speed
:global float gTime
SHADER {
  return 0.5 + 0.5 * sin(gTime * speed);
}
)");
  StubNode* textured = Stub(R"(:name "Textured"
:returns vec4
:param sampler2D diffuse
:param float brightness
:param vec4 tint
:input vec2 vTexCoord
:global float gTime
:global vec4 gAmbientColor
:output vec4 GBufferTargetA
SHADER {
  GBufferTargetA = texture(diffuse, vTexCoord) * brightness * tint + gAmbientColor * fract(gTime);
  return GBufferTargetA;
}
)");
  Link(pulse, "speed", Value<FloatNode>(2.0f));
  Link(textured, "diffuse", Value<TextureNode>());
  // A mixed graph: brightness comes from a stub, diffuse from a texture node, and tint from its
  // slot's default.
  Link(textured, "brightness", pulse);
  ExpectValid(textured, "fragment", "frag");
  ExpectValid(textured, "fragment", "frag", ShaderLanguage::GlslEs300);
}

TEST_F(ShaderBuilderCompileTest, PostProcessingFragment) {
  StubNode* blend = Stub(R"(:name "Blend"
:returns vec4
:param sampler2D blurred
:param float amount
:global sampler2DMS gDepthBufferSource
:global sampler2D gPPGauss
:global vec2 gPPGaussRelativeSize
:global vec2 gPixelSize
:output vec4 Color
SHADER {
  vec2 uv = gl_FragCoord.xy * gPixelSize;
  float depth = texelFetch(gDepthBufferSource, ivec2(gl_FragCoord.xy), 0).r;
  Color = mix(texture(gPPGauss, uv * gPPGaussRelativeSize), texture(blurred, uv), amount * depth);
  return Color;
}
)");
  // Checked for desktop GLSL only, since GLSL ES 3.00 has no sampler2DMS.
  ExpectValid(blend, "fragment", "frag");
}

TEST_F(ShaderBuilderCompileTest, ValidatorRejectsABrokenGraph) {
  // The check itself must be able to fail: a cycle uses a variable before it is declared.
  const char* text = ":name \"C\"\n:returns float\n:param float x\nSHADER { return x; }\n";
  StubNode* a = Stub(text);
  StubNode* b = Stub(text);
  Link(a, "x", b);
  Link(b, "x", a);
  std::string report;
  // Any nonzero status counts as a rejection, so the report is not examined.
  EXPECT_NE(Validate(ShaderBuilder::FromStub(a, "fragment")->text, "frag", report), 0);
}

}  // namespace
