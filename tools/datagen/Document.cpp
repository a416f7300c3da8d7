/*
 * Builds the JSON text of a node document, one record per node. The methods named after node kinds
 * turn their arguments into a payload and slots and hand them to Add, which numbers the node,
 * stores its record and returns its id. Callers pass those ids on to later nodes, so a node is
 * made before the ones that refer to it. Finish comes last: it wraps all nodes in a graph, adds
 * the document record and joins the text.
 */
#include "Document.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace datagen {

// Static, so all builders share it. It must be set before the first call of Stub, which reads its
// files from there.
std::string DocumentBuilder::stubFolder;

// The default is always written, while an id of 0 or less means no link and leaves the "id" key
// out. The vector versions below follow the same rule.
std::string FloatSlot(double value, int id) {
  Object entry;
  entry.Add("default", value);
  if (id > 0) entry.Add("id", id);
  return entry.Text();
}

std::string Vec3Slot(double x, double y, double z, int id) {
  Object entry;
  entry.Add("default", Vec3Json(x, y, z));
  if (id > 0) entry.Add("id", id);
  return entry.Text();
}

std::string Vec4Slot(double x, double y, double z, double w, int id) {
  Object entry;
  entry.Add("default", Vec4Json(x, y, z, w));
  if (id > 0) entry.Add("id", id);
  return entry.Text();
}

// Slot entries must already be JSON text: a bare node id, an array of ids, or an object made by
// FloatSlot and its kin.
int DocumentBuilder::Add(const std::string& className, const std::string& name, Object payload,
                         const Slots& slots) {
  int id = nextId++;
  // Editor layout: a loose grid in creation order.
  int index = id - 1;
  std::string text = "{\"node\": " + Quoted(className) + ", \"id\": " + std::to_string(id);
  if (!name.empty()) text += ", \"name\": " + Quoted(name);
  // Twelve nodes fill a column before the next one starts. Id 14 has index 13, so column 1 and row
  // 1, which puts it at 280, 130.
  text += ", \"position\": " + Vec2Json(40 + 240 * (index / 12), 40 + 90 * (index % 12));
  std::string body = payload.Text();
  // Cuts off the payload's outer braces so that its keys sit beside "node" and "id" in the same
  // object instead of nested in one of their own.
  if (!payload.Empty()) text += ", " + body.substr(1, body.size() - 2);
  if (!slots.empty()) {
    Object slotObject;
    for (const auto& [slotName, entry] : slots) slotObject.Add(slotName, entry);
    text += ", \"slots\": " + slotObject.Text();
  }
  records.push_back(text + "}");
  ids.push_back(id);
  return id;
}

int DocumentBuilder::Float(const std::string& name, double value) {
  return Add("Float", name, Object().Add("value", value), {});
}

int DocumentBuilder::Vec3(const std::string& name, double x, double y, double z) {
  return Add("Vec3", name, Object().Add("value", Vec3Json(x, y, z)), {});
}

int DocumentBuilder::Vec4(const std::string& name, double x, double y, double z, double w) {
  return Add("Vec4", name, Object().Add("value", Vec4Json(x, y, z, w)), {});
}

int DocumentBuilder::Time(const std::string& name) { return Add("Time", name, Object(), {}); }

int DocumentBuilder::Spline(const std::string& name, const std::vector<Key>& keys) {
  std::string points = "[";
  for (size_t i = 0; i < keys.size(); ++i) {
    Object point;
    point.Add("time", keys[i].time).Add("value", keys[i].value);
    // At most one of the three flags is true; a key of any other kind writes all three as false.
    point.AddBool("autotangent", keys[i].kind == Key::Auto);
    point.AddBool("breakpoint", keys[i].kind == Key::Flat);
    point.AddBool("linear", keys[i].kind == Key::Linear);
    points += (i ? ", " : "") + point.Text();
  }
  return Add("Float Spline", name, Object().Add("points", points + "]"), {});
}

int DocumentBuilder::FloatsToVec3(const std::string& name, const std::string& x, const std::string& y,
                                  const std::string& z) {
  return Add("Floats To Vec3", name, Object(), {{"X", x}, {"Y", y}, {"Z", z}});
}

int DocumentBuilder::Texture(const std::string& name, const TextureImage& image) {
  Object payload;
  payload.Add("width", image.width).Add("height", image.height).AddString("type", image.type);
  // Quoted through AddString, whereas Add takes strings that are JSON already, such as the points
  // array of a spline.
  payload.AddString("base64", Base64Encode(image.bytes));
  return Add("Texture", name, payload, {});
}

int DocumentBuilder::Mesh(const std::string& name, const MeshData& mesh) {
  std::string vertices = "[";
  // All vertices run together in one flat array; format and vertexcount go along with it so that a
  // reader can split it up.
  for (size_t i = 0; i < mesh.floats.size(); ++i) {
    if (i) vertices += ',';
    vertices += Number(mesh.floats[i], 5);
  }
  Object payload;
  payload.Add("format", mesh.format).Add("vertexcount", mesh.VertexCount()).Add("vertices", vertices + "]");
  return Add("Static Mesh", name, payload, {});
}

int DocumentBuilder::Stub(const std::string& file, const Slots& params) {
  std::string path = stubFolder + "/" + file + ".shader";
  // Binary mode keeps the line ends as they are in the file.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_data: cannot read %s\n", path.c_str());
    // A file that can't be opened ends the whole program with status 1, so callers never get an id
    // for a missing stub.
    std::exit(1);
  }
  std::stringstream text;
  text << in.rdbuf();
  // The file's name without its ending doubles as the node's name.
  return Add("Stub", file, Object().AddString("source", text.str()), params);
}

int DocumentBuilder::Pass(const std::string& name, int vertexStub, int fragmentStub, const RenderStateDesc& state) {
  Object renderState;
  renderState.AddBool("depthtest", state.depthTest).Add("cull", state.cull).Add("blend", state.blend);
  // The render state is an object nested in the payload, while the two stubs are linked as slots
  // by their ids.
  return Add("Pass", name, Object().Add("renderstate", renderState.Text()),
             {{"Vertex shader", std::to_string(vertexStub)}, {"Fragment shader", std::to_string(fragmentStub)}});
}

int DocumentBuilder::Material(const std::string& name, int pass) {
  return Add("Material", name, Object(), {{"Solid Pass", std::to_string(pass)}});
}

int DocumentBuilder::Drawable(const std::string& name, int mesh, int material, const Slots& slots) {
  // Mesh and material come first and the caller's slots follow in their given order.
  Slots all = {{"Mesh", std::to_string(mesh)}, {"Material", std::to_string(material)}};
  all.insert(all.end(), slots.begin(), slots.end());
  return Add("Drawable", name, Object(), all);
}

int DocumentBuilder::Scene(const std::string& name, int camera, const std::vector<int>& drawables) {
  return Add("Scene", name, Object(), {{"Drawables", IdArray(drawables)}, {"Camera", std::to_string(camera)}});
}

int DocumentBuilder::Camera(const std::string& name, const Slots& slots) { return Add("Camera", name, Object(), slots); }

std::string DocumentBuilder::Finish(const std::string& graphName) {
  // Copied before the graph is added, because Add appends the graph's own id to ids and the graph
  // must not list itself. A second call would take the first graph and document in as members, so
  // call this once.
  std::vector<int> members = ids;
  int graph = Add("Graph", graphName, Object(), {{"nodes", IdArray(members)}});
  Add("Document", "", Object(), {{"graphs", IdArray({graph})}});
  std::string text = "{\"nodes\": [\n";
  // JSON allows no comma after the last element, so the final record gets just a line break.
  for (size_t i = 0; i < records.size(); ++i) text += records[i] + (i + 1 < records.size() ? ",\n" : "\n");
  return text + "]}\n";
}

}  // namespace datagen
