// Procedural meshes as non-indexed triangle lists, counter-clockwise seen from
// outside, in the interleaved layout of the document's vertex format mask.
#pragma once

#include <vector>

namespace datagen {

enum FormatBits { Position = 1, TexCoord = 2, Normal = 4, Binormal = 8 };

struct MeshData {
  int format = 0;
  std::vector<float> floats;
  int FloatsPerVertex() const;
  int VertexCount() const { return static_cast<int>(floats.size()) / FloatsPerVertex(); }
};

struct Vertex {
  float position[3];
  float texCoord[2];
  float normal[3];
};

// Appends the attributes the format selects.
void Emit(MeshData& mesh, const Vertex& vertex);

// Unit cube centred on the origin.
MeshData Cube(int format);
// Subdivided icosahedron of radius 1; normals point outwards.
MeshData Icosphere(int subdivisions, int format);
// (p, q) torus knot: tube of `tubeRadius` around the knot curve, u along the curve, v around the tube.
MeshData TorusKnot(int p, int q, int segments, int sides, float radius, float tubeRadius, int format);
// Square grid in the XZ plane, `size` wide, facing +Y; texture coordinates are world units.
MeshData Grid(int cells, float size, int format);

}  // namespace datagen
