// The kind of every node and slot, also the type code of uniform, vertex and
// stub values (the drawing layer passes these codes as plain integers).
#pragma once

#include <cstdint>

enum class NodeType : int32_t {
  Float = 0,
  Vec2 = 1,
  Vec3 = 2,
  Vec4 = 3,
  UInt = 4,
  Matrix4 = 5,
  String = 6,
  Texture = 7,
  Stub = 8,
  Pass = 9,
  Material = 10,
  Mesh = 11,
  Drawable = 12,
  Camera = 14,
  Scene = 15,
  Graph = 16,
  Document = 17,
  Void = 18,
  Any = 21,
};
