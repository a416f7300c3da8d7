// The messages each backend logs when a program or its attribute set-up
// fails: one table of the fixed prefix and text per failure, run by the
// desktop and the ES suites alike, since log readers match these texts
// whichever backend runs.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "drawing/DrawingAPI.h"
#include "drawing/VertexFormat.h"
#include "support/LogCapture.h"

// Runs every failure on the drawing object; version is the first line of a
// shader of its language ("#version 450", "#version 300 es").
inline void ExpectProgramFailureMessages(DrawingAPI& drawing, const std::string& version) {
  // GLSL wants #version ahead of everything else, so it leads. ES fragment shaders have no default
  // float precision; desktop GLSL accepts the same line, so one header serves both languages.
  const std::string header = version + "\nprecision highp float;\n";
  const std::string vertex = header + "in vec3 aPosition;\nvoid main() { gl_Position = vec4(aPosition, 1.0); }\n";
  const std::string fragment = header + "out vec4 color;\nvoid main() { color = vec4(1.0); }\n";
  const std::string broken = header + "#error deliberately broken\nvoid main() {}\n";
  // Compiles on its own, but reads an input that the vertex stage never writes, so the failure
  // comes at link time.
  const std::string unlinked = header + "in vec4 vMissing;\nout vec4 color;\nvoid main() { color = vMissing; }\n";
  // aBogus feeds gl_Position so that the linker keeps it as an active attribute; an unused input
  // could be dropped and its name never looked up.
  const std::string oddInput =
      header + "in vec3 aPosition;\nin float aBogus;\nvoid main() { gl_Position = vec4(aPosition * aBogus, 1.0); }\n";
  // The texture coordinate travels through to the fragment colour, which keeps aTexCoord active
  // for the missing attribute case.
  const std::string texturedVertex = header +
      "in vec3 aPosition;\nin vec2 aTexCoord;\nout vec2 t;\n"
      "void main() { t = aTexCoord; gl_Position = vec4(aPosition, 1.0); }\n";
  const std::string texturedFragment = header + "in vec2 t;\nout vec4 color;\nvoid main() { color = vec4(t, 0.0, 1.0); }\n";

  // Some failures still yield a program, others give null. The unique_ptr frees just the
  // ShaderProgram struct, so the device's program is destroyed by its handle.
  auto build = [&drawing](const std::string& v, const std::string& f) {
    std::unique_ptr<ShaderProgram> program = drawing.CreateShaderFromSource(v.c_str(), f.c_str());
    if (program) drawing.DestroyShaderProgram(program->program);
  };
  struct Case {
    const char* failure;
    std::function<void()> cause;
    LogLevel level;
    std::wstring text;  // the whole line, or its start where the driver's text follows
    bool whole;
  };
  // One broken shader logs several lines, so some cases share a cause and each looks for a single
  // line of it. The texts hold function names and numbers that must match the logged lines
  // exactly, so a change to either side needs the other.
  const Case cases[] = {
      {"vertex stage does not compile", [&] { build(broken, fragment); }, Warning,
       L"[DrawingOpenGL::CreateShaderFromSource():127]: Vertex shader compilation failed.", true},
      {"vertex stage's source follows", [&] { build(broken, fragment); }, Info,
       L"[DrawingOpenGL::CreateShaderFromSource():128]: \n" + std::wstring(broken.begin(), broken.end()), true},
      {"fragment stage does not compile", [&] { build(vertex, broken); }, Warning,
       L"[DrawingOpenGL::CreateShaderFromSource():133]: Fragment shader compilation failed.", true},
      {"fragment stage's source follows", [&] { build(vertex, broken); }, Info,
       L"[DrawingOpenGL::CreateShaderFromSource():134]: \n" + std::wstring(broken.begin(), broken.end()), true},
      {"compiler log", [&] { build(broken, fragment); }, Error, L"[CompileAndAttachShader():109]: ", false},
      {"link fails", [&] { build(vertex, unlinked); }, Error,
       L"[DrawingOpenGL::CreateShaderFromSource():150]: Can't link shader: ", false},
      {"unknown attribute name", [&] { build(oddInput, fragment); }, Error,
       L"[DrawingOpenGL::CreateShaderFromSource():248]: Unrecognized vertex attribute name: aBogus", true},
      {"attribute missing from the buffer",
       [&] {
         std::unique_ptr<ShaderProgram> program =
             drawing.CreateShaderFromSource(texturedVertex.c_str(), texturedFragment.c_str());
         // ASSERT_NE returns from this lambda alone; the loop below goes on to check the log and
         // run the next case.
         ASSERT_NE(program, nullptr);
         // The format has the position bit and no other, while the program also wants texture
         // coordinates.
         VertexFormat positionsOnly(1 << Position);
         drawing.CreateAttributeMapper(positionsOnly.entries, program->attributes, positionsOnly.stride);
         drawing.DestroyShaderProgram(program->program);
       },
       Error,
       L"[DrawingOpenGL::CreateAttributeMapper():395]: Shader needs a vertex attribute that's missing from the buffer.",
       true},
      {"unhandled attribute code",
       [&] {
         uint32_t buffer = drawing.CreateVertexBuffer(64);
         // The value type passed here is 5, the code that this case expects to be reported as
         // unhandled.
         drawing.EnableVertexAttribute(0, 5, 0, 16);
         drawing.DestroyVertexBuffer(buffer);
       },
       Error, L"[DrawingOpenGL::EnableVertexAttribute():733]: Unhandled vertex attribute type", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    // Made anew for each case and before the cause runs, so a line from an earlier case can't
    // satisfy this one.
    LogCapture capture;
    c.cause();
    bool found = false;
    for (const auto& record : capture.records) {
      // rfind with position 0 tests for a prefix without searching further into the line.
      const bool match = c.whole ? record.text == c.text : record.text.rfind(c.text, 0) == 0;
      if (!match) continue;
      found = true;
      // The loop doesn't stop at the first match, so every matching line must have the expected
      // level.
      EXPECT_EQ(record.level, c.level);
    }
    EXPECT_TRUE(found) << "no line " << std::string(c.text.begin(), c.text.end()) << " among "
                       << capture.records.size() << " lines";
  }
}
