// Shader programs through DrawingOpenGL: compiling, linking, introspection and
// the messages of each failure.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drawing/AttributeMapperOpenGL.h"
#include "drawing/DrawingOpenGL.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "support/ProgramFailureMessages.h"

namespace {

class DrawingProgramTest : public GLTestContext {
 protected:
  void SetUp() override {
    GLTestContext::SetUp();
    drawing = std::make_unique<DrawingOpenGL>();
  }
  void TearDown() override {
    drawing.reset();
    GLTestContext::TearDown();
  }

  std::unique_ptr<DrawingOpenGL> drawing;
};

// The plain pair links without a message: its one attribute has a name that the device recognizes,
// and it has no uniforms. When a test swaps one stage for its own, the messages come from that
// stage or from linking it.
constexpr const char* PlainVertex = "#version 450\nin vec3 aPosition;\nvoid main() { gl_Position = vec4(aPosition, 1.0); }\n";
constexpr const char* PlainFragment = "#version 450\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n";

// Every input and uniform contributes to an output, because a linker may drop unused ones and the
// test counts the entries. Some inputs are there for edge cases: aposition differs from aPosition
// only in case, aWeights has an ordinary type but an unknown name, and aSkew is a matrix.
constexpr const char* IntrospectedVertex = R"(#version 450
in vec3 aPosition;
in vec2 aTexCoord;
in vec3 aNormal;
in vec3 aBinormal;
in float aposition;
in vec4 aWeights;
in mat2 aSkew;
uniform float uFloat;
uniform vec2 uVec2;
uniform vec3 uVec3;
uniform mat4 uMatrix;
out vec4 vColor;
void main() {
  vColor = vec4(aTexCoord, aposition + uFloat + float(gl_VertexID), 1.0) * aWeights + vec4(aNormal + aBinormal, 0.0)
      + vec4(aSkew[0], uVec2);
  gl_Position = uMatrix * vec4(aPosition + uVec3, 1.0);
}
)";
// Adds one uniform for each remaining case: a vec4, an integer, and three samplers of which only
// the two-dimensional ones count as samplers. The multisample one needs texelFetch, since GL
// cannot filter it.
constexpr const char* IntrospectedFragment = R"(#version 450
in vec4 vColor;
uniform vec4 uVec4;
uniform int uCount;
uniform sampler2D uImage;
uniform sampler2DMS uScene;
uniform sampler3D uVolume;
out vec4 color;
void main() {
  color = vColor * uVec4 * float(uCount) + texture(uImage, vColor.xy) + texelFetch(uScene, ivec2(0), 0)
      + texture(uVolume, vColor.xyz);
}
)";

}  // namespace

TEST_F(DrawingProgramTest, IntrospectionListsUniformsSamplersAndAttributesWithTheirCodes) {
  // Opened before the program is created, because unknown attribute names are logged during
  // introspection.
  LogCapture capture;
  std::unique_ptr<ShaderProgram> program = drawing->CreateShaderFromSource(IntrospectedVertex, IntrospectedFragment);
  ASSERT_NE(program, nullptr);
  EXPECT_TRUE(glIsProgram(program->program));

  // Codes 0 to 3 are float to vec4 and 5 is mat4; types without a code get -1. The lookup goes by
  // name because GL does not promise an order of enumeration. uImage and uScene are absent since
  // they belong to the sampler list.
  const std::map<std::string, int32_t> uniformTypes = {{"uFloat", 0}, {"uVec2", 1}, {"uVec3", 2}, {"uVec4", 3},
                                                       {"uMatrix", 5}, {"uCount", -1}, {"uVolume", -1}};
  ASSERT_EQ(program->uniforms.size(), uniformTypes.size());
  for (const UniformInfo& uniform : program->uniforms) {
    SCOPED_TRACE(uniform.name);
    // Names are unique within a program, so equal sizes together with each name being known rule
    // out missing and extra entries alike. It is an ASSERT because at() below would throw for an
    // unknown name.
    ASSERT_EQ(uniformTypes.count(uniform.name), 1u);
    EXPECT_EQ(uniform.type, uniformTypes.at(uniform.name));
    EXPECT_EQ(uniform.location, glGetUniformLocation(program->program, uniform.name.c_str()));
  }

  ASSERT_EQ(program->samplers.size(), 2u);  // the 3D sampler is an ordinary uniform of type -1
  for (const SamplerInfo& sampler : program->samplers) {
    EXPECT_TRUE(sampler.name == "uImage" || sampler.name == "uScene") << sampler.name;
    EXPECT_EQ(sampler.location, glGetUniformLocation(program->program, sampler.name.c_str()));
  }

  struct Expected {
    int32_t type;
    int32_t semantic;
  };
  // Type and semantic are independent. The type comes from GL, the semantic from the exact name:
  // aposition is a plain float with code 0 but no semantic, and aSkew has neither a code nor a
  // semantic.
  const std::map<std::string, Expected> attributes = {
      {"aPosition", {2, Position}}, {"aTexCoord", {1, TexCoord}}, {"aNormal", {2, Normal}},
      {"aBinormal", {2, Binormal}}, {"aposition", {0, NoSemantic}}, {"aWeights", {3, NoSemantic}},
      {"aSkew", {-1, NoSemantic}}};
  ASSERT_EQ(program->attributes.size(), attributes.size());  // gl_VertexID has no location
  for (const AttributeInfo& attribute : program->attributes) {
    SCOPED_TRACE(attribute.name);
    ASSERT_EQ(attributes.count(attribute.name), 1u);
    EXPECT_EQ(attribute.type, attributes.at(attribute.name).type);
    EXPECT_EQ(attribute.semantic, attributes.at(attribute.name).semantic);
    EXPECT_EQ(attribute.location, glGetAttribLocation(program->program, attribute.name.c_str()));
  }

  // One message per attribute without a semantic, in enumeration order.
  std::vector<std::wstring> expected;
  // Built from the program's own list, since the driver decides the order. Three attributes lack a
  // semantic, aposition, aWeights and aSkew, so three messages are expected.
  for (const AttributeInfo& attribute : program->attributes)
    if (attribute.semantic == NoSemantic)
      expected.push_back(L"[DrawingOpenGL::CreateShaderFromSource():248]: Unrecognized vertex attribute name: " +
                         std::wstring(attribute.name.begin(), attribute.name.end()));
  // Must stop the test on a mismatch, because the loop below indexes the records by the expected
  // size.
  ASSERT_EQ(capture.records.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(capture.records[i].level, Error);
    EXPECT_EQ(capture.records[i].text, expected[i]);
  }
  drawing->DestroyShaderProgram(program->program);
}

TEST_F(DrawingProgramTest, ASuccessfulLinkWithoutLogSaysNothing) {
  LogCapture capture;
  std::unique_ptr<ShaderProgram> program = drawing->CreateShaderFromSource(PlainVertex, PlainFragment);
  ASSERT_NE(program, nullptr);
  EXPECT_TRUE(capture.records.empty());
  ASSERT_EQ(program->attributes.size(), 1u);
  EXPECT_EQ(program->attributes[0].semantic, Position);
  EXPECT_TRUE(program->uniforms.empty());
  EXPECT_TRUE(program->samplers.empty());
  drawing->DestroyShaderProgram(program->program);
}

TEST_F(DrawingProgramTest, CompileFailuresLogTheCompilerLogVerbatimTheLineItPointsAtThenTheStageAndSource) {
  // The driver's log echoes the #error text, so "%s" reaches the message.
  const std::string broken = "#version 450\n#error stage broken %s %n\nvoid main() {}\n";
  struct Case {
    const char* vertex;
    const char* fragment;
    const wchar_t* failed;
    const wchar_t* source;
    const wchar_t* line;  // the numbered line the compiler points at
  };
  // The same broken source takes each stage in turn while the other stage stays valid. Its #error
  // stands on the second line of the shader, hence the number in the expected text.
  const Case cases[] = {
      {broken.c_str(), PlainFragment,
       L"[DrawingOpenGL::CreateShaderFromSource():127]: Vertex shader compilation failed.",
       L"[DrawingOpenGL::CreateShaderFromSource():128]: \n",
       L"[CompileAndAttachShader():110]: Vertex shader line 2: #error stage broken %s %n"},
      {PlainVertex, broken.c_str(),
       L"[DrawingOpenGL::CreateShaderFromSource():133]: Fragment shader compilation failed.",
       L"[DrawingOpenGL::CreateShaderFromSource():134]: \n",
       L"[CompileAndAttachShader():110]: Fragment shader line 2: #error stage broken %s %n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failed);
    // A new capture for each case, so that the record indices start at 0 again.
    LogCapture capture;
    EXPECT_EQ(drawing->CreateShaderFromSource(c.vertex, c.fragment), nullptr);
    ASSERT_EQ(capture.records.size(), 4u);
    EXPECT_EQ(capture.records[0].level, Error);
    // rfind with position 0 can only match at the very start, so this tests for a prefix. The
    // compiler's own wording differs between drivers; only the prefix and the echoed #error text
    // are fixed.
    EXPECT_EQ(capture.records[0].text.rfind(L"[CompileAndAttachShader():109]: ", 0), 0u);
    EXPECT_NE(capture.records[0].text.find(L"stage broken %s %n"), std::wstring::npos) << capture.Narrow(0);
    EXPECT_EQ(capture.records[1].level, Warning);
    EXPECT_EQ(capture.records[1].text, c.line) << capture.Narrow(1);
    EXPECT_EQ(capture.records[2].level, Warning);
    EXPECT_EQ(capture.records[2].text, c.failed);
    EXPECT_EQ(capture.records[3].level, Info);
    // The whole source follows the prefix and its line break unchanged, percent signs included.
    EXPECT_EQ(capture.records[3].text, c.source + std::wstring(broken.begin(), broken.end()));
  }
}

TEST_F(DrawingProgramTest, EachFailureLogsItsFixedText) { ExpectProgramFailureMessages(*drawing, "#version 450"); }

TEST_F(DrawingProgramTest, ALinkFailureLogsTheLinkerAndReturnsNone) {
  // Each stage compiles by itself. The fragment stage reads vMissing, which the vertex stage never
  // writes, so the error first appears at the link and none of the compile messages is expected.
  const char* fragment = "#version 450\nin vec4 vMissing;\nout vec4 color;\nvoid main() { color = vMissing; }\n";
  LogCapture capture;
  EXPECT_EQ(drawing->CreateShaderFromSource(PlainVertex, fragment), nullptr);
  ASSERT_EQ(capture.records.size(), 1u);
  EXPECT_EQ(capture.records[0].level, Error);
  EXPECT_EQ(capture.records[0].text.rfind(L"[DrawingOpenGL::CreateShaderFromSource():150]: Can't link shader: ", 0), 0u)
      << capture.Narrow(0);
  // The linker's wording belongs to the driver, so only the name of the unmatched input is looked
  // for.
  EXPECT_NE(capture.records[0].text.find(L"vMissing"), std::wstring::npos);
}

TEST_F(DrawingProgramTest, SetUniformIgnoresCodesOutsideTheFloatTypes) {
  const char* fragment = "#version 450\nuniform vec4 uVec4;\nout vec4 color;\nvoid main() { color = uVec4; }\n";
  std::unique_ptr<ShaderProgram> program = drawing->CreateShaderFromSource(PlainVertex, fragment);
  ASSERT_NE(program, nullptr);
  drawing->SetShaderProgram(program->program);
  GLint location = glGetUniformLocation(program->program, "uVec4");
  const float set[16] = {1, 2, 3, 4};
  // Sixteen values, enough for a mat4, so that a code wrongly handled as any float type would
  // still read inside the array.
  const float other[16] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  drawing->SetUniform(location, 3, set);
  // Code 5 is left out because it is the one for mat4. If a listed code fell through to the vec4
  // case, the nines would show up in the value read back.
  for (int32_t code : {4, 6, 7, -1, 21}) drawing->SetUniform(location, code, other);
  float read[4] = {};
  glGetUniformfv(program->program, location, read);
  EXPECT_EQ(std::vector<float>(read, read + 4), (std::vector<float>{1, 2, 3, 4}));
  drawing->DestroyShaderProgram(program->program);
}

TEST_F(DrawingProgramTest, AttributeMapperSkipsAndReportsWhatTheFormatLacks) {
  const char* vertex =
      "#version 450\nin vec3 aPosition;\nin vec2 aTexCoord;\nout vec2 t;\n"
      "void main() { t = aTexCoord; gl_Position = vec4(aPosition, 1.0); }\n";
  const char* fragment = "#version 450\nin vec2 t;\nout vec4 color;\nvoid main() { color = vec4(t, 0.0, 1.0); }\n";
  std::unique_ptr<ShaderProgram> program = drawing->CreateShaderFromSource(vertex, fragment);
  ASSERT_NE(program, nullptr);
  VertexFormat positionsOnly(1 << Position);
  VertexFormat full(0xF);

  // Opened after the program is built, so that only messages from the mappers are counted.
  LogCapture capture;
  // A missing attribute is reported but not fatal: a mapper still comes back, without a binding
  // for aTexCoord.
  auto partial = drawing->CreateAttributeMapper(positionsOnly.entries, program->attributes, positionsOnly.stride);
  ASSERT_EQ(capture.records.size(), 1u);
  EXPECT_EQ(capture.records[0].level, Error);
  EXPECT_EQ(capture.records[0].text,
            L"[DrawingOpenGL::CreateAttributeMapper():395]: Shader needs a vertex attribute that's missing from "
            L"the buffer.");
  const auto& partialBindings = static_cast<const AttributeMapperOpenGL&>(*partial).bindings;
  ASSERT_EQ(partialBindings.size(), 1u);
  EXPECT_EQ(partialBindings[0].location, glGetAttribLocation(program->program, "aPosition"));
  EXPECT_EQ(partialBindings[0].components, 3);

  auto complete = drawing->CreateAttributeMapper(full.entries, program->attributes, full.stride);
  const auto& mapper = static_cast<const AttributeMapperOpenGL&>(*complete);
  // The stride covers the whole vertex, not just what the shader uses: 44 bytes are 11 floats, 3
  // for the position, 2 for the texture coordinates and 3 each for normal and binormal. The two
  // bound attributes take up only 20 of them.
  EXPECT_EQ(mapper.stride, 44);
  ASSERT_EQ(mapper.bindings.size(), 2u);
  for (const AttributeMapperOpenGL::Binding& binding : mapper.bindings) {
    // The linker assigns the locations, so the loop identifies a binding by its location and not
    // by its place in the list. Texture coordinates start at 12, after the three floats of the
    // position.
    bool texCoord = binding.location == glGetAttribLocation(program->program, "aTexCoord");
    EXPECT_EQ(binding.components, texCoord ? 2 : 3);
    EXPECT_EQ(binding.offset, texCoord ? 12 : 0);
    EXPECT_EQ(binding.type, static_cast<uint32_t>(GL_FLOAT));
  }
  // Still the one record from the partial mapper, so the complete one reported nothing.
  EXPECT_EQ(capture.records.size(), 1u);
  drawing->DestroyShaderProgram(program->program);
}

TEST_F(DrawingProgramTest, EnableVertexAttributeReportsAnUnhandledCode) {
  // GL accepts a non-zero attribute offset in a core profile only while a buffer is bound to
  // GL_ARRAY_BUFFER, and the second attribute below starts at 12.
  uint32_t buffer = drawing->CreateVertexBuffer(64);
  LogCapture capture;
  // The arguments are location, type code, offset and stride. Code 5, the mat4, is valid for
  // uniforms but not for a vertex attribute.
  drawing->EnableVertexAttribute(0, 5, 0, 16);
  ASSERT_EQ(capture.records.size(), 1u);
  EXPECT_EQ(capture.records[0].level, Error);
  EXPECT_EQ(capture.records[0].text, L"[DrawingOpenGL::EnableVertexAttribute():733]: Unhandled vertex attribute type");
  GLint enabled = 0;
  glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  // The array is enabled even though its type was rejected, so a caller has to disable it as after
  // a successful call.
  EXPECT_TRUE(enabled);

  drawing->EnableVertexAttribute(1, 1, 12, 20);
  GLint size = 0;
  GLint stride = 0;
  void* pointer = nullptr;
  glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
  glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
  // With a buffer bound, GL keeps the byte offset in the pointer, so the value to compare is 12
  // and not an address.
  glGetVertexAttribPointerv(1, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(stride, 20);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(pointer), 12u);
  // Both arrays are still enabled, the one with the rejected type too, and are switched off before
  // the buffer goes away.
  glDisableVertexAttribArray(0);
  glDisableVertexAttribArray(1);
  drawing->DestroyVertexBuffer(buffer);
}
