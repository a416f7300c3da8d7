// Builds one scene document: node records with ids, payloads and slot
// entries, written in creation order. Every node is listed in the document's
// one graph, so the player evaluates (and builds) all of them at load time.
#pragma once

#include <string>
#include <vector>

#include "Json.h"
#include "Meshes.h"
#include "Textures.h"

namespace datagen {

struct Key {
  double time;
  double value;
  enum Kind { Auto, Flat, Linear } kind = Auto;
};

struct RenderStateDesc {
  bool depthTest = true;
  int cull = 2;   // 0 or 1: cull front faces, 2: none
  int blend = 0;  // 0 off, 1 additive, 2 alpha
};

// A value slot entry: a default and, when id > 0, a link.
std::string FloatSlot(double value, int id = 0);
std::string Vec3Slot(double x, double y, double z, int id = 0);
std::string Vec4Slot(double x, double y, double z, double w, int id = 0);

class DocumentBuilder {
 public:
  using Slots = std::vector<std::pair<std::string, std::string>>;

  int Float(const std::string& name, double value);
  int Vec3(const std::string& name, double x, double y, double z);
  int Vec4(const std::string& name, double x, double y, double z, double w);
  int Time(const std::string& name);
  int Spline(const std::string& name, const std::vector<Key>& keys);
  int FloatsToVec3(const std::string& name, const std::string& x, const std::string& y, const std::string& z);
  int Texture(const std::string& name, const TextureImage& image);
  int Mesh(const std::string& name, const MeshData& mesh);
  // Reads the stub source from the stub folder.
  int Stub(const std::string& file, const Slots& params = {});
  int Pass(const std::string& name, int vertexStub, int fragmentStub, const RenderStateDesc& state);
  int Material(const std::string& name, int pass);
  int Drawable(const std::string& name, int mesh, int material, const Slots& slots);
  int Scene(const std::string& name, int camera, const std::vector<int>& drawables);
  int Camera(const std::string& name, const Slots& slots);

  // The document text: records in creation order, then the graph and the document.
  std::string Finish(const std::string& graphName);

  static std::string stubFolder;

 private:
  int Add(const std::string& className, const std::string& name, Object payload, const Slots& slots);
  std::vector<std::string> records;
  std::vector<int> ids;
  int nextId = 1;
};

}  // namespace datagen
