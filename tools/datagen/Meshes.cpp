/*
 * Computes each shape in doubles and writes it out as a flat list of floats, three full vertices
 * to a triangle, repeating shared corners. The generators work out corners, Make narrows them to
 * floats, and Emit copies the attributes chosen by the mesh's mask. Since they all write through
 * Emit, the attribute order is decided in one place.
 */
#include "Meshes.h"

#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace datagen {

namespace {

using V3 = std::array<double, 3>;

V3 Add(V3 a, V3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V3 Sub(V3 a, V3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 Scale(V3 a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
V3 Cross(V3 a, V3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
double Dot(V3 a, V3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// The vector must not have zero length, or the division yields non-finite components.
V3 Normalize(V3 a) { return Scale(a, 1.0 / std::sqrt(Dot(a, a))); }

Vertex Make(V3 p, double u, double v, V3 n) {
  Vertex vertex{};
  for (int i = 0; i < 3; ++i) {
    vertex.position[i] = static_cast<float>(p[i]);
    vertex.normal[i] = static_cast<float>(n[i]);
  }
  vertex.texCoord[0] = static_cast<float>(u);
  vertex.texCoord[1] = static_cast<float>(v);
  return vertex;
}

constexpr double Pi = 3.14159265358979323846;

}  // namespace

int MeshData::FloatsPerVertex() const {
  return (format & Position ? 3 : 0) + (format & TexCoord ? 2 : 0) + (format & Normal ? 3 : 0) +
         (format & Binormal ? 3 : 0);
}

// The order of these tests is the order of the attributes inside a vertex: position, texture
// coordinate, normal.
void Emit(MeshData& mesh, const Vertex& vertex) {
  if (mesh.format & Position) mesh.floats.insert(mesh.floats.end(), vertex.position, vertex.position + 3);
  if (mesh.format & TexCoord) mesh.floats.insert(mesh.floats.end(), vertex.texCoord, vertex.texCoord + 2);
  if (mesh.format & Normal) mesh.floats.insert(mesh.floats.end(), vertex.normal, vertex.normal + 3);
}

MeshData Cube(int format) {
  MeshData mesh{format, {}};
  // Each face: normal axis, and two tangent axes whose cross product is the normal.
  for (int axis = 0; axis < 3; ++axis) {
    for (int sign = -1; sign <= 1; sign += 2) {
      V3 n{0, 0, 0};
      n[axis] = sign;
      V3 t{0, 0, 0}, b{0, 0, 0};
      t[(axis + 1) % 3] = 1;
      b[(axis + 2) % 3] = 1;
      // For axis 0, t is +Y and b is +Z, and Y x Z = +X. The face at -X needs the opposite cross
      // product, so the two are swapped; without this, three faces would wind inwards.
      if (sign < 0) std::swap(t, b);
      auto corner = [&](double s, double r) {
        // s and r run from 0 to 1 and double as texture coordinates; taking off 0.5 centres the
        // face.
        V3 p = Add(Add(Scale(n, 0.5), Scale(t, s - 0.5)), Scale(b, r - 0.5));
        return Make(p, s, r, n);
      };
      Vertex quad[4] = {corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1)};
      for (int index : {0, 1, 2, 0, 2, 3}) Emit(mesh, quad[index]);
    }
  }
  return mesh;
}

// Each level splits every triangle into four: 20 * 4^n triangles, so level 2 has 320, level 3 has
// 1280 and level 4 has 5120.
MeshData Icosphere(int subdivisions, int format) {
  const double g = (1 + std::sqrt(5.0)) / 2;
  std::vector<V3> points = {{-1, g, 0}, {1, g, 0}, {-1, -g, 0}, {1, -g, 0}, {0, -1, g}, {0, 1, g},
                            {0, -1, -g}, {0, 1, -g}, {g, 0, -1}, {g, 0, 1}, {-g, 0, -1}, {-g, 0, 1}};
  for (V3& p : points) p = Normalize(p);
  std::vector<std::array<int, 3>> faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                           {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                           {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                           {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (int level = 0; level < subdivisions; ++level) {
    std::map<std::pair<int, int>, int> middles;
    auto middle = [&](int a, int b) {
      // Neighbouring triangles walk their shared edge in opposite directions. Sorting the pair
      // gives both the same key, so they get the same midpoint.
      std::pair<int, int> key{std::min(a, b), std::max(a, b)};
      auto found = middles.find(key);
      if (found != middles.end()) return found->second;
      // Normalizing lifts the midpoint from the flat edge onto the sphere.
      points.push_back(Normalize(Scale(Add(points[a], points[b]), 0.5)));
      int index = static_cast<int>(points.size()) - 1;
      middles.emplace(key, index);
      return index;
    };
    std::vector<std::array<int, 3>> next;
    for (const auto& f : faces) {
      int a = middle(f[0], f[1]), b = middle(f[1], f[2]), c = middle(f[2], f[0]);
      // Three corner triangles and the middle one, all listed in the parent's turning direction,
      // so the winding survives every level.
      next.push_back({f[0], a, c});
      next.push_back({f[1], b, a});
      next.push_back({f[2], c, b});
      next.push_back({a, b, c});
    }
    faces = std::move(next);
  }
  MeshData mesh{format, {}};
  for (const auto& f : faces) {
    for (int index : f) {
      V3 p = points[index];
      // atan2 spans -Pi to Pi, so u spans 0 to 1; v is 0 at the lowest point and 1 at the top.
      // With radius 1 the position serves as the normal too.
      double u = 0.5 + std::atan2(p[2], p[0]) / (2 * Pi);
      double v = 0.5 + std::asin(p[1]) / Pi;
      Emit(mesh, Make(p, u, v, p));
    }
  }
  return mesh;
}

MeshData TorusKnot(int p, int q, int segments, int sides, float radius, float tubeRadius, int format) {
  auto curve = [&](double t) -> V3 {
    // The distance from the axis swings between radius / 3 and radius: for 6.3, between 2.1 and
    // 6.3.
    double r = radius * (2 + std::cos(q * t)) / 3;
    return {r * std::cos(p * t), radius * std::sin(q * t) / 3, r * std::sin(p * t)};
  };
  // Frames along the curve: tangent from neighbours, normal from the second difference.
  struct Frame {
    V3 centre, normal, binormal;
  };
  // One frame more than segments: the last repeats the start of the closed curve, so i + 1 needs
  // no wrap and u reaches 1.
  std::vector<Frame> frames(segments + 1);
  for (int i = 0; i <= segments; ++i) {
    double t = 2 * Pi * i / segments, h = 1e-3;
    V3 c = curve(t);
    V3 tangent = Normalize(Sub(curve(t + h), curve(t - h)));
    // Points towards the inside of the bend. On a straight stretch it would vanish and leave the
    // binormal undefined, so the curve has to bend everywhere.
    V3 bend = Sub(Add(curve(t + h), curve(t - h)), Scale(c, 2));
    V3 binormal = Normalize(Cross(tangent, bend));
    // Both factors are unit vectors at right angles, so the product already has length 1.
    V3 normal = Cross(binormal, tangent);
    frames[i] = {c, normal, binormal};
  }
  MeshData mesh{format, {}};
  auto vertex = [&](int i, int j) {
    const Frame& f = frames[i];
    double a = 2 * Pi * j / sides;
    V3 n = Add(Scale(f.normal, std::cos(a)), Scale(f.binormal, std::sin(a)));
    return Make(Add(f.centre, Scale(n, tubeRadius)), double(i) / segments, double(j) / sides, n);
  };
  for (int i = 0; i < segments; ++i) {
    for (int j = 0; j < sides; ++j) {
      Vertex a = vertex(i, j), b = vertex(i + 1, j), c = vertex(i + 1, j + 1), d = vertex(i, j + 1);
      // Winding chosen so the quad faces along its normal.
      V3 pa{a.position[0], a.position[1], a.position[2]}, pb{b.position[0], b.position[1], b.position[2]};
      V3 pc{c.position[0], c.position[1], c.position[2]};
      V3 na{a.normal[0], a.normal[1], a.normal[2]};
      // One test on triangle a, b, c settles both halves of the quad.
      bool outward = Dot(Cross(Sub(pb, pa), Sub(pc, pa)), na) > 0;
      if (outward) {
        for (const Vertex& v : {a, b, c, a, c, d}) Emit(mesh, v);
      } else {
        for (const Vertex& v : {a, c, b, a, d, c}) Emit(mesh, v);
      }
    }
  }
  return mesh;
}

MeshData Grid(int cells, float size, int format) {
  MeshData mesh{format, {}};
  // For 8 cells and size 160, step is 20 and the corners run from -80 to 80.
  double step = size / cells, half = size / 2;
  auto vertex = [&](int i, int j) {
    double x = -half + i * step, z = -half + j * step;
    return Make({x, 0, z}, x, z, {0, 1, 0});
  };
  for (int j = 0; j < cells; ++j) {
    for (int i = 0; i < cells; ++i) {
      Vertex a = vertex(i, j), b = vertex(i + 1, j), c = vertex(i + 1, j + 1), d = vertex(i, j + 1);
      // Counter-clockwise seen from +Y: (x, z) order a, d, c then a, c, b.
      for (const Vertex& v : {a, d, c, a, c, b}) Emit(mesh, v);
    }
  }
  return mesh;
}

}  // namespace datagen
