/*
 * Turns the engine's drawing calls into GL calls on the current context, where each takes effect
 * in call order. Shader reflection records every attribute's semantic; CreateAttributeMapper
 * matches those against a vertex layout, and the mesh draws replay the resulting bindings.
 * Buffers, textures, framebuffers and render state pass through setters that remember the last
 * value and skip repeats, so a direct GL call that changes one of them must also update its
 * remembered copy. ResetState brings device and memory into step and has to run before the setters
 * can be relied on.
 */
#include "drawing/DrawingGL.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/Logger.h"
#include "base/NodeType.h"
#include "drawing/AttributeMapperOpenGL.h"

namespace {

// GL_SAMPLER_2D_MULTISAMPLE of desktop GL and ES 3.1; ES 3.00 programs never
// report it, and its header does not name it.
constexpr GLenum Sampler2DMultisample = 0x9108;

// Any code other than the three named ones draws points.
GLenum PrimitiveMode(int32_t primitive) {
  switch (primitive) {
    case TriangleList: return GL_TRIANGLES;
    case LineList: return GL_LINES;
    case LineStrip: return GL_LINE_STRIP;
    default: return GL_POINTS;
  }
}

// Other types, such as integers, give -1, which SetUniform passes over in its default case.
int32_t UniformValueType(GLenum type) {
  switch (type) {
    case GL_FLOAT: return static_cast<int32_t>(NodeType::Float);
    case GL_FLOAT_VEC2: return static_cast<int32_t>(NodeType::Vec2);
    case GL_FLOAT_VEC3: return static_cast<int32_t>(NodeType::Vec3);
    case GL_FLOAT_VEC4: return static_cast<int32_t>(NodeType::Vec4);
    case GL_FLOAT_MAT4: return static_cast<int32_t>(NodeType::Matrix4);
    default: return -1;
  }
}

// A mat4 attribute spans four consecutive locations, which one attribute pointer cannot describe,
// so it is reported as -1 like the unsupported types.
int32_t AttributeValueType(GLenum type) {
  return type == GL_FLOAT_MAT4 ? -1 : UniformValueType(type);
}

// While a vertex buffer is bound, GL reads the pointer argument as a distance from the buffer's
// start: offset 12 becomes the pointer value 12. The offset must not be negative.
const GLvoid* ByteOffset(int32_t offset) {
  return reinterpret_cast<const GLvoid*>(static_cast<uintptr_t>(offset));
}

}  // namespace

// ---- State -------------------------------------------------------------------

void DrawingGL::ResetState() {
  // The GL calls are made directly here, not through the setters: a setter returns early when the
  // remembered value already matches, even if the device holds something else.
  glDisable(GL_CULL_FACE);
  // Mode 2 is the one SetCullMode treats as culling off.
  cullMode = 2;
  glDisable(GL_BLEND);
  blendEnabled = false;
  blendMode = 0;
  glDisable(GL_DEPTH_TEST);
  depthTestEnabled = false;
  glClearColor(0, 0, 0, 1);
  // Matches the black just set, so a first clear to 0x000000 needs no further glClearColor.
  clearColor = 0;
  // glClear leaves depth untouched while depth writes are masked off.
  glDepthMask(GL_TRUE);
  // Unset must equal no real unit or object name; the next bind of each kind then always reaches
  // the driver.
  activeTextureUnit = Unset;
  boundVertexBuffer = Unset;
  boundIndexBuffer = Unset;
  boundReadFramebuffer = Unset;
  boundDrawFramebuffer = Unset;
  boundTextures2D.fill(Unset);
}

// ---- Programs ----------------------------------------------------------------

// The source line the compiler's first message points at, numbered, so the
// message can be read without counting lines of the generated text. Mesa
// writes "0:12(5): error", others "0(12) : error".
static void LogFirstFailedLine(uint32_t stage, const char* log, const char* source) {
  // Zero means no line found yet, since shader lines are counted from 1.
  int line = 0;
  for (const char* at = log; *at && line == 0; ++at) {
    // The leading 0 is the source string's index. A 0 right after another digit is the tail of a
    // longer number, as in "10:", and is passed over.
    if (at[0] != '0' || (at != log && std::isdigit(static_cast<unsigned char>(at[-1])))) continue;
    if ((at[1] == ':' || at[1] == '(') && std::isdigit(static_cast<unsigned char>(at[2]))) {
      const char* end = nullptr;
      // In "0:12(5)" parsing starts at "12(5)", yields 12 and stops at the opening bracket; in
      // "0(12)" it stops at the closing one. A number followed by anything else is rejected and
      // the search goes on.
      long number = std::strtol(at + 2, const_cast<char**>(&end), 10);
      if ((*end == '(' || *end == ')') && number > 0 && number < 1000000) line = static_cast<int>(number);
    }
  }
  if (line == 0) return;
  const char* text = source;
  for (int i = 1; i < line && text; ++i) {
    text = std::strchr(text, '\n');
    if (text) ++text;
  }
  if (!text) return;
  const char* end = std::strchr(text, '\n');
  // The last line may lack a newline and then runs to the terminator. The precision argument of
  // the log format has to be an int.
  const int length = end ? static_cast<int>(end - text) : static_cast<int>(std::strlen(text));
  Log(Warning, L"[CompileAndAttachShader():110]: ", "%s shader line %d: %.*s",
      stage == GL_VERTEX_SHADER ? "Vertex" : "Fragment", line, length, text);
}

// On success the program holds the only remaining reference to the shader. On failure the shader
// is gone and the caller still has to delete the program.
bool CompileAndAttachShader(uint32_t program, uint32_t stage, const char* source) {
  GLuint shader = glCreateShader(stage);
  GLint length = static_cast<GLint>(std::strlen(source));
  glShaderSource(shader, 1, &source, &length);
  glCompileShader(shader);

  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled) {
    glAttachShader(program, shader);
    glDeleteShader(shader);  // lives on while attached
    return true;
  }
  GLint logLength = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
  // The reported length can be 0 when there is no log; one zeroed byte still gives the logger a
  // valid empty string.
  std::vector<char> log(std::max(logLength, 1), '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  Log(Error, L"[CompileAndAttachShader():109]: ", "%s", log.data());
  LogFirstFailedLine(stage, log.data(), source);
  glDeleteShader(shader);
  return false;
}

// Builds in three stages: compile and attach both shaders, link, then list the active uniforms,
// samplers and attributes with their locations. Each failing exit deletes the program, so nullptr
// leaves no GL object behind.
std::unique_ptr<ShaderProgram> DrawingGL::CreateShaderFromSource(const char* vertexSource,
                                                                 const char* fragmentSource) {
  GLuint program = glCreateProgram();
  if (!CompileAndAttachShader(program, GL_VERTEX_SHADER, vertexSource)) {
    Log(Warning, L"[DrawingOpenGL::CreateShaderFromSource():127]: ", "Vertex shader compilation failed.");
    Log(Info, L"[DrawingOpenGL::CreateShaderFromSource():128]: ", "\n%s", vertexSource);
    glDeleteProgram(program);
    return nullptr;
  }
  if (!CompileAndAttachShader(program, GL_FRAGMENT_SHADER, fragmentSource)) {
    Log(Warning, L"[DrawingOpenGL::CreateShaderFromSource():133]: ", "Fragment shader compilation failed.");
    Log(Info, L"[DrawingOpenGL::CreateShaderFromSource():134]: ", "\n%s", fragmentSource);
    // This also frees the vertex shader, which was already marked for deletion and lived only
    // through its attachment.
    glDeleteProgram(program);
    return nullptr;
  }

  glLinkProgram(program);
  GLint linked = GL_FALSE;
  GLint logLength = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
  // The length counts the terminator, so 1 is an empty log. A program that linked can still carry
  // warnings, logged here as such.
  if (logLength > 1) {
    std::vector<char> log(logLength, '\0');
    glGetProgramInfoLog(program, logLength, nullptr, log.data());
    if (linked)
      Log(Warning, L"[DrawingOpenGL::CreateShaderFromSource():152]: ", "Shader compiler: %s", log.data());
    else
      Log(Error, L"[DrawingOpenGL::CreateShaderFromSource():150]: ", "Can't link shader: %s", log.data());
  }
  if (!linked) {
    glDeleteProgram(program);
    return nullptr;
  }

  auto result = std::make_unique<ShaderProgram>();
  result->program = program;

  GLint count = 0;
  GLint maxLength = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
  // Sized for the longest uniform name with its terminator and reused for every uniform.
  std::vector<char> name(std::max(maxLength, 1), '\0');
  for (GLint index = 0; index < count; ++index) {
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, index, static_cast<GLsizei>(name.size()), nullptr, &size, &type, name.data());
    // A uniform inside a block has no location of its own and gives -1, which the glUniform calls
    // silently ignore.
    GLint location = glGetUniformLocation(program, name.data());
    // Samplers are listed apart because they are set through a texture unit, not through a value
    // type. Sampler kinds not tested here land among the uniforms with type -1.
    if (type == GL_SAMPLER_2D || type == Sampler2DMultisample)
      result->samplers.push_back({location, name.data()});
    else
      result->uniforms.push_back({UniformValueType(type), location, name.data()});
  }

  glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
  glGetProgramiv(program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
  // maxLength now holds the longest attribute name, which may exceed the uniform one, so the
  // buffer is resized.
  name.assign(std::max(maxLength, 1), '\0');
  for (GLint index = 0; index < count; ++index) {
    GLint size = 0;
    GLenum type = 0;
    glGetActiveAttrib(program, index, static_cast<GLsizei>(name.size()), nullptr, &size, &type, name.data());
    GLint location = glGetAttribLocation(program, name.data());
    if (location < 0) continue;  // a built-in such as gl_VertexID
    // The semantic is what later ties the attribute to a vertex format entry. An unrecognized name
    // is logged, yet the attribute stays in the list and the program is still returned.
    int32_t semantic = SemanticFromAttributeName(name.data());
    if (semantic == NoSemantic)
      Log(Error, L"[DrawingOpenGL::CreateShaderFromSource():248]: ", "Unrecognized vertex attribute name: %s",
          name.data());
    result->attributes.push_back({AttributeValueType(type), location, semantic, name.data()});
  }
  return result;
}

void DrawingGL::SetShaderProgram(uint32_t program) { glUseProgram(program); }

// Writes to the program in use, so SetShaderProgram has to come first. A matrix is read as 16
// floats, column after column, without transposing.
void DrawingGL::SetUniform(int32_t location, int32_t valueType, const float* value) {
  switch (static_cast<NodeType>(valueType)) {
    case NodeType::Float: glUniform1f(location, value[0]); break;
    case NodeType::Vec2: glUniform2fv(location, 1, value); break;
    case NodeType::Vec3: glUniform3fv(location, 1, value); break;
    case NodeType::Vec4: glUniform4fv(location, 1, value); break;
    case NodeType::Matrix4: glUniformMatrix4fv(location, 1, GL_FALSE, value); break;
    default: break;
  }
}

// GL puts off deleting a program that is in use until another one replaces it.
void DrawingGL::DestroyShaderProgram(uint32_t program) { glDeleteProgram(program); }

// ---- Buffers and attributes --------------------------------------------------

uint32_t DrawingGL::CreateVertexBuffer(uint32_t size) {
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  // The first bind turns the generated name into a buffer object, and glBufferData acts on
  // whatever is bound. Going through the setter keeps the remembered binding right.
  SetVertexBuffer(buffer);
  // Without data the storage is allocated but its contents are undefined until written.
  glBufferData(GL_ARRAY_BUFFER, size, nullptr, GL_STATIC_DRAW);
  return buffer;
}

// Buffers share one name space, so a deleted name may sit in either binding.
void DrawingGL::ForgetBuffer(uint32_t buffer) {
  // GL may hand a deleted name out again. If buffer 5 were deleted but still remembered, a new
  // buffer 5 would look bound already and the next upload would miss it.
  if (boundVertexBuffer == buffer) boundVertexBuffer = Unset;
  if (boundIndexBuffer == buffer) boundIndexBuffer = Unset;
}

void DrawingGL::DestroyVertexBuffer(uint32_t buffer) {
  glDeleteBuffers(1, &buffer);
  ForgetBuffer(buffer);
}

// Walks the program's attributes, not the format's entries, so vertex data the shader does not
// read gets no binding. An attribute that cannot be matched is logged and left out; the mapper is
// returned all the same, never null.
std::unique_ptr<AttributeMapper> DrawingGL::CreateAttributeMapper(const std::vector<VertexFormatEntry>& entries,
                                                                  const std::vector<AttributeInfo>& attributes,
                                                                  int32_t stride) {
  auto mapper = std::make_unique<AttributeMapperOpenGL>(stride);
  for (const AttributeInfo& attribute : attributes) {
    // The first entry with the semantic wins if the format lists it twice.
    auto entry = std::find_if(entries.begin(), entries.end(), [&](const VertexFormatEntry& candidate) {
      return candidate.semantic == attribute.semantic;
    });
    if (entry == entries.end()) {
      Log(Error, L"[DrawingOpenGL::CreateAttributeMapper():395]: ",
          "Shader needs a vertex attribute that's missing from the buffer.");
      continue;
    }
    // The component count follows the stored data, not the shader's declaration. GL fills absent
    // components with 0, 0, 1, so vec3 data read as a vec4 gets w = 1.
    int32_t valueType = SemanticValueType(entry->semantic);
    if (valueType < 0 || valueType > 3) {
      Log(Error, L"[DrawingOpenGL::CreateAttributeMapper():383]: ", "Unhandled vertex attribute type");
      continue;
    }
    // Codes 0 to 3 are one below their component count: vec3 is code 2 and gives 3 floats.
    mapper->bindings.push_back({attribute.location, valueType + 1, GL_FLOAT, entry->offset});
  }
  return mapper;
}

void DrawingGL::SetVertexBuffer(uint32_t buffer) {
  if (boundVertexBuffer == buffer) return;
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  boundVertexBuffer = buffer;
}

void DrawingGL::WriteVertexBuffer(uint32_t buffer, uint32_t offset, uint32_t size, const void* data) {
  SetVertexBuffer(buffer);
  // Overwrites existing storage and cannot grow it: offset + size must stay within the size the
  // buffer was created with.
  glBufferSubData(GL_ARRAY_BUFFER, offset, size, data);
}

void DrawingGL::EnableVertexAttribute(int32_t location, int32_t valueType, int32_t offset, int32_t stride) {
  glEnableVertexAttribArray(location);
  if (valueType < 0 || valueType > 3) {
    Log(Error, L"[DrawingOpenGL::EnableVertexAttribute():733]: ", "Unhandled vertex attribute type");
    return;
  }
  // GL records the vertex buffer bound at this moment along with the pointer, so SetVertexBuffer
  // must come before this call, not after.
  glVertexAttribPointer(location, valueType + 1, GL_FLOAT, GL_FALSE, stride, ByteOffset(offset));
}

uint32_t DrawingGL::CreateIndexBuffer(uint32_t size) {
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  SetIndexBuffer(buffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, size, nullptr, GL_STATIC_DRAW);
  return buffer;
}

void DrawingGL::DestroyIndexBuffer(uint32_t buffer) {
  glDeleteBuffers(1, &buffer);
  ForgetBuffer(buffer);
}

// The index buffer binding belongs to the bound vertex array object, so the remembered value holds
// only while that object stays the same.
void DrawingGL::SetIndexBuffer(uint32_t buffer) {
  if (boundIndexBuffer == buffer) return;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
  boundIndexBuffer = buffer;
}

// ---- Draws -------------------------------------------------------------------

namespace {

void ApplyMapper(const AttributeMapper& mapper) {
  // The cast is unchecked: the mapper must be one made by CreateAttributeMapper above.
  const auto& glMapper = static_cast<const AttributeMapperOpenGL&>(mapper);
  for (const AttributeMapperOpenGL::Binding& binding : glMapper.bindings) {
    glEnableVertexAttribArray(binding.location);
    glVertexAttribPointer(binding.location, binding.components, binding.type, GL_FALSE, glMapper.stride,
                          ByteOffset(binding.offset));
  }
}

}  // namespace

void DrawingGL::RenderIndexedMesh(uint32_t indexBuffer, uint32_t indexCount, uint32_t vertexBuffer,
                                  const AttributeMapper& mapper, int32_t primitive) {
  // Has to precede ApplyMapper, whose attribute pointers latch onto the vertex buffer bound at
  // that time.
  SetVertexBuffer(vertexBuffer);
  ApplyMapper(mapper);
  SetIndexBuffer(indexBuffer);
  // The null pointer means the start of the bound index buffer. Indices are 32-bit, so the buffer
  // needs indexCount * 4 bytes.
  glDrawElements(PrimitiveMode(primitive), indexCount, GL_UNSIGNED_INT, nullptr);
}

void DrawingGL::RenderMesh(uint32_t vertexBuffer, uint32_t vertexCount, const AttributeMapper& mapper,
                           int32_t primitive) {
  SetVertexBuffer(vertexBuffer);
  ApplyMapper(mapper);
  glDrawArrays(PrimitiveMode(primitive), 0, vertexCount);
}

// Applies no mapper: the caller sets up the arrays beforehand with SetVertexBuffer and
// EnableVertexAttribute.
void DrawingGL::RenderInstanced(uint32_t indexBuffer, uint32_t count, int32_t primitive, uint32_t instances) {
  if (indexBuffer != 0) {
    SetIndexBuffer(indexBuffer);
    glDrawElementsInstanced(PrimitiveMode(primitive), count, GL_UNSIGNED_INT, nullptr, instances);
  } else {
    glDrawArraysInstanced(PrimitiveMode(primitive), 0, count, instances);
  }
}

// ---- Textures ----------------------------------------------------------------

void DrawingGL::BindActiveTextureUnit(uint32_t unit) {
  if (activeTextureUnit == unit) return;
  // The unit also indexes boundTextures2D in BindTexture2D, so it must be smaller than that
  // array's size.
  glActiveTexture(GL_TEXTURE0 + unit);
  activeTextureUnit = unit;
}

void DrawingGL::BindTexture2D(uint32_t texture) {
  // After ResetState no unit is known, and Unset would index past the array below; unit 0 is
  // chosen instead.
  if (activeTextureUnit == Unset) BindActiveTextureUnit(0);
  if (boundTextures2D[activeTextureUnit] == texture) return;
  glBindTexture(GL_TEXTURE_2D, texture);
  boundTextures2D[activeTextureUnit] = texture;
}

void DrawingGL::ForgetTexture2D(uint32_t texture) {
  // One texture can be bound on several units, so every slot is checked. A stale slot would make a
  // later texture with the reused name look bound.
  for (uint32_t& bound : boundTextures2D)
    if (bound == texture) bound = Unset;
}

// Render targets are written at level 0 and sampled there only: a chain would
// be allocated, filled once by glGenerateMipmap and never looked at again.
uint32_t DrawingGL::CreateRenderTargetTexture(int32_t width, int32_t height, int32_t format, bool multisample) {
  if (multisample) return CreateMultisampleImage(width, height, format);
  ImageFormat image{};
  // A format without a render target image still gets a texture name with its parameters set, but
  // no storage.
  const bool defined = RenderTargetImageFormat(format, image);
  const GLint filter = RenderTargetFilter(format);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  // Creation works on unit 0 and leaves the new texture bound there, replacing whatever that unit
  // held.
  BindActiveTextureUnit(0);
  BindTexture2D(texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Declares level 0 the last one, so the texture counts as complete without further levels.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  if (defined)
    glTexImage2D(GL_TEXTURE_2D, 0, image.internalFormat, width, height, 0, image.pixelFormat, image.pixelType,
                 nullptr);
  return texture;
}

// ---- Framebuffers ------------------------------------------------------------

void DrawingGL::DestroyFramebuffer(uint32_t framebuffer) {
  glDeleteFramebuffers(1, &framebuffer);
  // Deleting a bound framebuffer puts that binding back to the window. Forgetting it also keeps a
  // new framebuffer with the same name from being skipped.
  if (boundReadFramebuffer == framebuffer) boundReadFramebuffer = Unset;
  if (boundDrawFramebuffer == framebuffer) boundDrawFramebuffer = Unset;
}

void DrawingGL::SetFramebuffer(uint32_t framebuffer) {
  // Read and draw bindings are remembered apart, because a blit may need different ones. Only when
  // both match can the bind be skipped, as GL_FRAMEBUFFER sets the two together.
  if (boundReadFramebuffer == framebuffer && boundDrawFramebuffer == framebuffer) return;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  boundReadFramebuffer = boundDrawFramebuffer = framebuffer;
}

// ---- Viewport, render state and clear ------------------------------------------

void DrawingGL::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, float depthNear,
                            float depthFar) {
  glViewport(x, y, width, height);
  // The float form is the one ES and desktop GL have in common.
  glDepthRangef(depthNear, depthFar);
}

void DrawingGL::SetDepthTest(bool enabled) {
  if (depthTestEnabled == enabled) return;
  if (enabled)
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
  depthTestEnabled = enabled;
}

// Modes compare by value: 0 and 1 have the same effect but switching between
// them re-issues the calls.
void DrawingGL::SetCullMode(int32_t mode) {
  if (cullMode == mode) return;
  // Both modes drop front faces, so what remains visible is the back-facing side by GL's winding
  // rule.
  if (mode == 0 || mode == 1) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
  } else if (mode == 2) {
    glDisable(GL_CULL_FACE);
  }
  // An unknown mode leaves the device as it was but is still remembered, so going back to the
  // earlier mode issues its calls again.
  cullMode = mode;
}

// The on/off switch is tracked apart from the mode, so going from 1 to 2 changes only the blend
// function and leaves blending enabled.
void DrawingGL::SetBlendMode(int32_t mode) {
  if (blendMode == mode) return;
  if (mode == 0) {
    if (blendEnabled) glDisable(GL_BLEND);
    blendEnabled = false;
  } else if (mode == 1 || mode == 2) {
    if (!blendEnabled) glEnable(GL_BLEND);
    blendEnabled = true;
    // Mode 1 adds the source to what is there. Mode 2 mixes by source alpha: 0.25 takes a quarter
    // of the source and three quarters of the destination.
    if (mode == 1)
      glBlendFunc(GL_ONE, GL_ONE);
    else
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  blendMode = mode;
}

// Each setter compares against its own remembered value, so a switch between two states costs only
// their differences.
void DrawingGL::SetRenderState(const RenderState& state) {
  SetDepthTest(state.depthTest);
  SetCullMode(state.cullMode);
  SetBlendMode(state.blendMode);
}

void DrawingGL::SetClearColor(uint32_t color) {
  if (clearColor == color) return;
  // 0xFF8000 splits into 255, 128 and 0, giving red 1.0, green about 0.502 and blue 0.
  glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f, 1.0f);
  clearColor = color;
}

void DrawingGL::Clear(bool clearColorBuffer, bool clearDepthBuffer, uint32_t color) {
  SetClearColor(color);
  GLbitfield mask = 0;
  if (clearColorBuffer) mask |= GL_COLOR_BUFFER_BIT;
  if (clearDepthBuffer) mask |= GL_DEPTH_BUFFER_BIT;
  if (mask) glClear(mask);  // nothing to clear: the colour is set for later clears
}

void DrawingGL::ClearRectangle(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color) {
  // Scissoring is used nowhere else, so it is switched on only around the clear.
  SetClearColor(color);
  // glClear ignores the viewport, so only the scissor rectangle can confine it. Leaving the test
  // on would also clip later draws and clears.
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, width, height);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

void DrawingGL::ReadPixels(uint32_t framebuffer, int32_t width, int32_t height, uint8_t* rgba) {
  // The framebuffer stays bound afterwards for both reading and drawing, so a caller that goes on
  // drawing must set its own again.
  SetFramebuffer(framebuffer);
  // Rows follow each other without padding, so rgba must hold width * height * 4 bytes: 640 by 480
  // needs 1228800.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

void DrawingGL::Finish() { glFinish(); }

// ---- Timer queries -----------------------------------------------------------

namespace {
// GL_TIME_ELAPSED and GL_GPU_DISJOINT_EXT by value: the ES 3.0 header the
// browser build uses has neither.
constexpr GLenum TimeElapsed = 0x88BF;
constexpr GLenum GpuDisjoint = 0x8FBB;
}  // namespace

// Query 0 stands for no query, and the functions below that take one ignore it, so callers need
// not check for timer support.
uint32_t DrawingGL::CreateTimerQuery() {
  if (timerQueries == TimerQueries::None) return 0;
  GLuint query = 0;
  glGenQueries(1, &query);
  return query;
}

void DrawingGL::DestroyTimerQuery(uint32_t query) {
  if (query) glDeleteQueries(1, &query);
}

void DrawingGL::BeginTimerQuery(uint32_t query) {
  if (query) glBeginQuery(TimeElapsed, query);
}

// GL ends whichever query is open, so no name is needed, but a BeginTimerQuery with a real query
// must have come before.
void DrawingGL::EndTimerQuery() {
  if (timerQueries != TimerQueries::None) glEndQuery(TimeElapsed);
}

DrawingAPI::TimerResult DrawingGL::ReadTimerQuery(uint32_t query, uint64_t& nanoseconds) {
  if (!query) return TimerResult::Pending;
  GLuint available = 0;
  // Asking for the result before it is available would stall until the device caught up, so
  // availability is tested first. While pending, nanoseconds is left untouched.
  glGetQueryObjectuiv(query, GL_QUERY_RESULT_AVAILABLE, &available);
  if (!available) return TimerResult::Pending;
  // 32 bits of nanoseconds: over 4 s, far beyond any part of a frame, and
  // the one width ES 3.0 reads.
  GLuint elapsed = 0;
  glGetQueryObjectuiv(query, GL_QUERY_RESULT, &elapsed);
  nanoseconds = elapsed;
  return TimerResult::Ready;
}

bool DrawingGL::TimingDisturbed() {
  if (timerQueries != TimerQueries::Disjoint) return false;
  GLint disjoint = 0;
  // Reading the flag also resets it, so one answer has to be applied to all results gathered since
  // the previous call.
  glGetIntegerv(GpuDisjoint, &disjoint);
  return disjoint != 0;
}

std::string DrawingGL::DeviceName() const {
  // glGetString gives null on failure, for instance without a current context; "?" then stands in,
  // as a std::string cannot be built from null.
  auto text = [](GLenum name) {
    const char* value = reinterpret_cast<const char*>(glGetString(name));
    return std::string(value ? value : "?");
  };
  return text(GL_RENDERER) + " / " + text(GL_VERSION);
}
