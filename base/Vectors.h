// Plain vector values: 2, 3 or 4 consecutive 32-bit floats.
#pragma once

struct vec2 {
  float x, y;
};

struct vec3 {
  float x, y, z;
};

struct vec4 {
  float x, y, z, w;
};

// Component-wise float comparison: a NaN component makes vectors unequal.
inline bool operator==(const vec2& a, const vec2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const vec2& a, const vec2& b) { return !(a == b); }
inline vec2 operator/(const vec2& a, const vec2& b) { return {a.x / b.x, a.y / b.y}; }
inline vec3 operator-(const vec3& v) { return {-v.x, -v.y, -v.z}; }
