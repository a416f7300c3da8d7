/*
 * Builds and combines the row-major matrices the camera and other nodes use. Rotation,
 * FromQuaternion and Perspective start from zeros and set the elements they need, while
 * Translation starts from Identity. Results are returned by value, so an operand may also be the
 * target of the assignment.
 */
#include "nodes/Matrix4.h"

#include <cmath>

Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
  // A row of the product is b's rows scaled by that row of a: four columns at
  // a time, each element still summed over k in order from 0, as one by one.
  Matrix4 r;
  for (int row = 0; row < 4; ++row) {
    float sum[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      const float scale = a.m[4 * row + k];
      for (int column = 0; column < 4; ++column) sum[column] += scale * b.m[4 * k + column];
    }
    for (int column = 0; column < 4; ++column) r.m[4 * row + column] = sum[column];
  }
  return r;
}

Matrix4 Identity() {
  Matrix4 r{};
  r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
  return r;
}

Matrix4 Translation(const vec3& t) {
  Matrix4 r = Identity();
  r.m[3] = t.x;
  r.m[7] = t.y;
  r.m[11] = t.z;
  return r;
}

// A quarter turn about Z gives m[1] = -1 and m[4] = 1, taking +X to +Y. An axis not of unit length
// would distort the result.
Matrix4 Rotation(float angle, const vec3& axis) {
  float c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  float x = axis.x, y = axis.y, z = axis.z;
  Matrix4 r{};
  r.m[0] = x * x * k + c;
  r.m[1] = x * y * k - z * s;
  r.m[2] = x * z * k + y * s;
  r.m[4] = x * y * k + z * s;
  r.m[5] = y * y * k + c;
  r.m[6] = y * z * k - x * s;
  r.m[8] = x * z * k - y * s;
  r.m[9] = y * z * k + x * s;
  r.m[10] = z * z * k + c;
  r.m[15] = 1;
  return r;
}

// Expects a unit quaternion; one of length 2 would scale the rotation part by 4.
Matrix4 FromQuaternion(const quat& q) {
  float w = q.w, x = q.x, y = q.y, z = q.z;
  Matrix4 r{};
  r.m[0] = w * w + x * x - y * y - z * z;
  r.m[1] = 2 * (x * y - w * z);
  r.m[2] = 2 * (x * z + w * y);
  r.m[4] = 2 * (x * y + w * z);
  r.m[5] = w * w - x * x + y * y - z * z;
  r.m[6] = 2 * (y * z - w * x);
  r.m[8] = 2 * (x * z - w * y);
  r.m[9] = 2 * (y * z + w * x);
  r.m[10] = w * w - x * x - y * y + z * z;
  r.m[15] = 1;
  return r;
}

// Equals the quaternion product z * y * x, so the turn about x applies first.
quat FromEuler(float a, float b, float c) {
  float cx = std::cos(a / 2), sx = std::sin(a / 2);
  float cy = std::cos(b / 2), sy = std::sin(b / 2);
  float cz = std::cos(c / 2), sz = std::sin(c / 2);
  return quat{cx * cy * cz + sx * sy * sz, sx * cy * cz - cx * sy * sz,
              cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz};
}

// Looks down -Z and maps the near plane to depth -1 and the far plane to 1. farZ comes before
// nearZ, and the two must differ. With 1000 and 1, m[10] is about -1.002 and m[11] about -2.002.
Matrix4 Perspective(float fovY, float farZ, float nearZ, float aspect) {
  float f = 1 / std::tan(fovY / 2);
  Matrix4 r{};
  r.m[0] = f / aspect;
  r.m[5] = f;
  r.m[10] = (farZ + nearZ) / (nearZ - farZ);
  r.m[11] = 2 * farZ * nearZ / (nearZ - farZ);
  r.m[14] = -1;
  return r;
}

vec4 Transform(const Matrix4& m, const vec4& v) {
  float in[4] = {v.x, v.y, v.z, v.w};
  float out[4];
  for (int row = 0; row < 4; ++row)
    out[row] = m.m[4 * row] * in[0] + m.m[4 * row + 1] * in[1] + m.m[4 * row + 2] * in[2] +
               m.m[4 * row + 3] * in[3];
  return {out[0], out[1], out[2], out[3]};
}
