// A 4x4 float matrix stored row by row for column vectors: element 4r + c is
// row r, column c; a translation sits in elements 3, 7 and 11. In A * B, B
// applies to a point first. Handed to the device untransposed. Angles are
// radians throughout.
#pragma once

#include "base/Vectors.h"

struct Matrix4 {
  float m[16];
};

// A rotation quaternion, w first.
struct quat {
  float w, x, y, z;
};

Matrix4 operator*(const Matrix4& a, const Matrix4& b);
Matrix4 Identity();
Matrix4 Translation(const vec3& t);
Matrix4 Rotation(float angle, const vec3& axis);  // right-handed, unit axis
Matrix4 FromQuaternion(const quat& q);
quat FromEuler(float a, float b, float c);  // about x, y, z
Matrix4 Perspective(float fovY, float farZ, float nearZ, float aspect);
// Component r of M * (v, w).
vec4 Transform(const Matrix4& m, const vec4& v);
