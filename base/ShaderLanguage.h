// The shading language a drawing backend compiles: the desktop's GLSL 4.50
// or GLSL ES 3.00 (OpenGL ES 3.0, WebGL 2). The drawing object says which; the
// shader builder writes it.
#pragma once

enum class ShaderLanguage {
  Glsl450,
  GlslEs300,
};
