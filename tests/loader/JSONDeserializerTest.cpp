/*
 * Feeds small JSON texts to LoadDocument and checks the nodes, values, links and log lines that
 * result. The Loader fixture pairs a node tracker, which lists nodes in the order of their
 * records, with a log capture, and the tests pick nodes by their index in that list. Two node
 * classes registered here give the loader slot forms and a texture-kind node to work on without
 * graphics. Malformed texts sit in a table whose rows name the expected error lines and a check
 * function, and one parameterised test runs them all. Many expected lines contain the loader's
 * function names and line numbers, so moving its log calls means updating the strings here.
 */
#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "loader/JSONDeserializer.h"
#include "loader/JSONReads.h"
#include "nodes/ValueSlot.h"
#include "nodes/CameraNode.h"
#include "nodes/SSpline.h"
#include "nodes/SceneTime.h"
#include "shaders/StubNode.h"
#include "support/LogCapture.h"
#include "support/NodeTracker.h"

namespace {

// Behaves exactly like its base but has another dynamic type, which shows whether the loader goes
// by exact type or by kind. Float and Vec2 slots must still take a default and an id through such
// a subclass, while a String one is handled as a plain link slot.
template <NodeType Kind>
class SubclassedValueSlot : public ValueSlot<Kind> {
 public:
  using ValueSlot<Kind>::ValueSlot;
};

// These strings are the keys the test documents use under "slots", so the two must match letter
// for letter. They are defined above the class objects below, and a file's globals are initialised
// from top to bottom.
const SlotName FloatSubclassName = MakeSlotName("Float Subclass");
const SlotName Vec2SubclassName = MakeSlotName("Vec2 Subclass");
const SlotName Vec4Name = MakeSlotName("Vec4");
const SlotName TextName = MakeSlotName("Text");
const SlotName TextSubclassName = MakeSlotName("Text Subclass");
const SlotName PictureName = MakeSlotName("Picture");
const SlotName SingleName = MakeSlotName("Single");
const SlotName ManyName = MakeSlotName("Many");

// One slot of every form the loader tells apart.
class LoaderProbe : public Node {
 public:
  // The two plain slots accept any kind of node and differ only in their first flag: with false
  // the slot holds one node, with true it holds a list.
  LoaderProbe()
      : Node(NodeType::Drawable),
        floatSubclass(this, FloatSubclassName),
        vec2Subclass(this, Vec2SubclassName),
        vec4(this, Vec4Name),
        text(this, TextName),
        textSubclass(this, TextSubclassName),
        picture(this, PictureName),
        single(NodeType::Any, this, SingleName, false, true),
        many(NodeType::Any, this, ManyName, true, true) {}
  void CopySettingsFrom(const LoaderProbe&) {}

  SubclassedValueSlot<NodeType::Float> floatSubclass;
  SubclassedValueSlot<NodeType::Vec2> vec2Subclass;
  ValueSlot<NodeType::Vec4> vec4;
  ValueSlot<NodeType::String> text;
  SubclassedValueSlot<NodeType::String> textSubclass;  // not exactly a string slot: a link slot
  ValueSlot<NodeType::Texture> picture;
  Slot single;
  Slot many;
};

// Creating this global object is what makes "Loader Probe" usable as a record's "node" value, so
// it must exist before any test loads a document.
class NodeClass_LoaderProbe final : public NodeClassFor<LoaderProbe> {
 public:
  NodeClass_LoaderProbe() : NodeClassFor("Loader Probe") {}
} loaderProbeClass;

// A texture-kind node without the "Texture" payload, so links to texture
// slots can be tested without graphics.
class ProbeTextureNode : public TextureNode {
 public:
  void CopySettingsFrom(const ProbeTextureNode&) {}
};

// Registers the texture-kind node under a name of its own, which records then use in "node".
class NodeClass_ProbeTextureNode final : public NodeClassFor<ProbeTextureNode> {
 public:
  NodeClass_ProbeTextureNode() : NodeClassFor("Loader Probe Texture") {}
} probeTextureClass;

// Fetches a node by index as a given class. A bad index or another class records a failure and
// returns null without ending the test, so callers should assert on the result before using
// several members of it.
template <class T>
T* As(const std::vector<Node*>& nodes, size_t index) {
  // Checked before indexing, so a loader that made too few nodes gives a readable failure instead
  // of an out-of-range read.
  if (index >= nodes.size()) {
    ADD_FAILURE() << "no node " << index << ", only " << nodes.size();
    return nullptr;
  }
  T* node = dynamic_cast<T*>(nodes[index]);
  EXPECT_NE(node, nullptr) << "node " << index << " has another class";
  return node;
}

// Wraps comma-separated records into a whole document text, so a test lists only its records.
std::string Records(const std::string& records) { return "{\"nodes\": [" + records + "]}"; }

// GoogleTest builds a new fixture for each test, so the node list and the log both start empty.
// Members are destroyed in reverse order: the log capture ends before the tracker goes.
class Loader : public testing::Test {
 protected:
  // Returns the root document, or null when the text has no Document record or is unusable. Null
  // therefore does not mean that no nodes were made; Nodes() tells that.
  Document* Load(const std::string& text) { return LoadDocument(text.c_str()); }
  const std::vector<Node*>& Nodes() const { return tracker.Nodes(); }


  NodeTracker tracker;
  LogCapture log;
};

// The complete Info output of a load whose text was usable, even one with no records. The lines
// are compared whole, bracketed numbers included.
const std::vector<std::string> ProgressLines = {
    "[JSONDeserializer::JSONDeserializer():13]: Loading nodes...",
    "[JSONDeserializer::JSONDeserializer():18]: Loading connections...",
    "[JSONDeserializer::JSONDeserializer():23]: Loading done.",
};

}  // namespace

TEST_F(Loader, WorkedExampleEndToEnd) {
  // Records 1 and 2 link to ids that appear only further down, so links can be resolved only once
  // every node has been made.
  Document* root = Load(R"({"nodes": [
    {"node": "Document", "id": 1, "slots": {"graphs": [2]}},
    {"node": "Graph", "id": 2, "name": "Main", "slots": {"nodes": [3, 4, 5]}},
    {"node": "Float", "id": 3, "value": 45},
    {"node": "Float Spline", "id": 4, "points": [
      {"time": 0, "value": 10, "autotangent": true, "breakpoint": false, "linear": false},
      {"time": 5, "value": 30, "autotangent": true, "breakpoint": false, "linear": false}]},
    {"node": "Camera", "id": 5, "position": {"x": 310.6, "y": 42},
     "slots": {"Distance": {"default": 50, "id": 4}, "Field of view": {"default": 0.9}}}
  ]})");
  ASSERT_EQ(Nodes().size(), 5u);
  auto* graph = As<Graph>(Nodes(), 1);
  auto* value = As<FloatNode>(Nodes(), 2);
  auto* spline = As<SSpline>(Nodes(), 3);
  auto* camera = As<CameraNode>(Nodes(), 4);
  ASSERT_TRUE(graph && value && spline && camera);

  EXPECT_EQ(root, Nodes()[0]);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->graphs.GetNodes(), (std::vector<Node*>{graph}));
  EXPECT_EQ(graph->GetName(), "Main");
  // Members keep the order of the id list in the slot entry.
  EXPECT_EQ(graph->nodes.GetNodes(), (std::vector<Node*>{value, spline, camera}));
  EXPECT_EQ(*value->GetValue(), 45.0f);

  ASSERT_EQ(spline->GetPoints().size(), 2u);
  EXPECT_EQ(spline->GetPoints()[0].time, 0.0f);
  EXPECT_EQ(spline->GetPoints()[0].value, 10.0f);
  EXPECT_EQ(spline->GetPoints()[1].time, 5.0f);
  EXPECT_EQ(spline->GetPoints()[1].value, 30.0f);

  EXPECT_EQ(camera->GetPosition(), (vec2{310, 42}));
  // An entry with both "default" and "id" applies both: 50 is stored in the default node although
  // the spline is linked, so it is there to fall back on.
  EXPECT_EQ(*camera->distance.GetDefaultNode()->GetValue(), 50.0f);
  EXPECT_EQ(camera->distance.GetNode(), spline);
  EXPECT_EQ(*camera->fieldOfView.GetDefaultNode()->GetValue(), 0.9f);
  // An entry without an "id" only changes the default's value and leaves the slot unlinked.
  EXPECT_TRUE(camera->fieldOfView.IsDefault());
  EXPECT_EQ(*camera->farZ.GetDefaultNode()->GetValue(), 1000.0f);  // unlisted entries keep class defaults

  // The distance follows the spline over scene time: halfway between two flat ends.
  GetSceneTimeNode().SetValue(2.5f);
  // With zero slope at both ends, the midpoint of the curve is the mean of the end values: (10 +
  // 30) / 2 = 20.
  EXPECT_FLOAT_EQ(camera->distance.Read(), 20.0f);
  // The scene time node is shared by the whole program, so it is set back to 0 for the tests that
  // follow. The check above is an EXPECT, so this line runs even if it fails.
  GetSceneTimeNode().SetValue(0.0f);

  EXPECT_EQ(log.Lines(Info), ProgressLines);
  // Counts records of every level, so no warning or error came along with the three progress
  // lines.
  EXPECT_EQ(log.records.size(), 3u);
}

TEST_F(Loader, DuplicateIdsReadBothPayloadsAndLinkTheLaterNode) {
  // Payloads such as "value" go to the node made from that same record, but slots and links find
  // their node by id, and an id used twice leads to the later node.
  Load(Records(R"(
    {"node": "Graph", "id": 1, "slots": {"nodes": [3, 5]}},
    {"node": "Float", "id": 3, "value": 1},
    {"node": "Float", "id": 3, "value": 2},
    {"node": "Camera", "id": 5, "slots": {"Distance": {"default": 10}}},
    {"node": "Camera", "id": 5, "slots": {"Near Z": {"default": 2}}})"));
  ASSERT_EQ(Nodes().size(), 5u);
  auto* graph = As<Graph>(Nodes(), 0);
  auto* first = As<FloatNode>(Nodes(), 1);
  auto* second = As<FloatNode>(Nodes(), 2);
  auto* earlierCamera = As<CameraNode>(Nodes(), 3);
  auto* laterCamera = As<CameraNode>(Nodes(), 4);
  ASSERT_TRUE(graph && first && second && earlierCamera && laterCamera);

  EXPECT_EQ(*first->GetValue(), 1.0f);
  EXPECT_EQ(*second->GetValue(), 2.0f);
  // Id 3 leads to the second float and id 5 to the second camera, although earlier nodes carry the
  // same ids.
  EXPECT_EQ(graph->nodes.GetNodes(), (std::vector<Node*>{second, laterCamera}));
  EXPECT_TRUE(first->GetDependants().empty());
  // Both records' slots went to the later camera, in file order.
  EXPECT_EQ(*laterCamera->distance.GetDefaultNode()->GetValue(), 10.0f);
  EXPECT_EQ(*laterCamera->nearZ.GetDefaultNode()->GetValue(), 2.0f);
  // The earlier camera keeps its class defaults, 50 and 1: even the "Distance" entry written in
  // its own record went to the later camera.
  EXPECT_EQ(*earlierCamera->distance.GetDefaultNode()->GetValue(), 50.0f);
  EXPECT_EQ(*earlierCamera->nearZ.GetDefaultNode()->GetValue(), 1.0f);
  EXPECT_TRUE(log.Lines(Error).empty());
}

// Both records make a node, but the last Document record decides what LoadDocument returns.
TEST_F(Loader, LaterDocumentRecordIsTheResult) {
  Document* root = Load(Records(R"({"node": "Document", "id": 1}, {"node": "Document", "id": 2})"));
  ASSERT_EQ(Nodes().size(), 2u);
  EXPECT_EQ(root, Nodes()[1]);
}

TEST_F(Loader, ValueSlotIdIsTruncatedTowardZeroAndPositionsFloored) {
  // The two roundings differ below zero. The id -7.9 becomes -7, where flooring would give -8,
  // which no record has; the position -3.2 becomes -4, where truncation would give -3.
  Load(Records(R"(
    {"node": "Camera", "id": 1, "position": {"x": 10.7, "y": -3.2}, "slots": {
      "Distance": {"default": 2, "id": 7.9},
      "Near Z": {"default": 0.5, "id": -7.9},
      "Far Z": {"default": 3, "id": 8}}},
    {"node": "Float", "id": 7, "value": 0},
    {"node": "Float", "id": -7, "value": 0},
    {"node": "Float", "id": 8, "value": 0})"));
  auto* camera = As<CameraNode>(Nodes(), 0);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->GetPosition(), (vec2{10, -4}));
  EXPECT_EQ(*camera->distance.GetDefaultNode()->GetValue(), 2.0f);
  EXPECT_EQ(camera->distance.GetNode(), Nodes()[1]);
  EXPECT_EQ(*camera->nearZ.GetDefaultNode()->GetValue(), 0.5f);
  EXPECT_EQ(camera->nearZ.GetNode(), Nodes()[2]);
  // A whole-number id in a value slot goes the same way and finds node 8.
  EXPECT_EQ(camera->farZ.GetNode(), Nodes()[3]);
  EXPECT_TRUE(log.Lines(Error).empty());
}

TEST_F(Loader, SlotKindDispatch) {
  // Each entry has the shape its slot form expects: an object with "default" and perhaps "id" for
  // value slots, a bare id or an array of ids for link slots. "Text" carries an id that must be
  // ignored, "Many" repeats id 2, and the last record links a Float where only graphs fit.
  Load(Records(R"(
    {"node": "Loader Probe", "id": 1, "slots": {
      "Float Subclass": {"default": 3, "id": 2},
      "Vec2 Subclass": {"default": {"x": 1, "y": 2}},
      "Vec4": {"default": {"x": 1, "y": 2, "z": 3, "w": 4}, "id": 4},
      "Text": {"default": "hello", "id": 3},
      "Text Subclass": 3,
      "Picture": 5,
      "Single": [4, 9],
      "Many": [2, 3, 2, 9]}},
    {"node": "Float", "id": 2, "value": 8},
    {"node": "String", "id": 3},
    {"node": "Vec4", "id": 4, "value": {"x": 5, "y": 6, "z": 7, "w": 8}},
    {"node": "Loader Probe Texture", "id": 5},
    {"node": "Document", "id": 9, "slots": {"graphs": [2]}})"));
  ASSERT_EQ(Nodes().size(), 6u);
  auto* probe = As<LoaderProbe>(Nodes(), 0);
  ASSERT_NE(probe, nullptr);
  Node* floatNode = Nodes()[1];
  Node* stringNode = Nodes()[2];
  Node* vec4Node = Nodes()[3];
  Node* textureNode = Nodes()[4];
  auto* document = As<Document>(Nodes(), 5);

  EXPECT_EQ(*probe->floatSubclass.GetDefaultNode()->GetValue(), 3.0f);
  // The subclass of a float slot is still treated as a value slot, so both the default and the
  // link are applied.
  EXPECT_EQ(probe->floatSubclass.GetNode(), floatNode);
  EXPECT_EQ(*probe->vec2Subclass.GetDefaultNode()->GetValue(), (vec2{1, 2}));
  EXPECT_TRUE(probe->vec2Subclass.IsDefault());
  const vec4& vec4Default = *probe->vec4.GetDefaultNode()->GetValue();
  EXPECT_EQ(vec4Default.x, 1.0f);
  EXPECT_EQ(vec4Default.y, 2.0f);
  EXPECT_EQ(vec4Default.z, 3.0f);
  EXPECT_EQ(vec4Default.w, 4.0f);
  EXPECT_EQ(probe->vec4.GetNode(), vec4Node);
  EXPECT_EQ(*probe->text.GetDefaultNode()->GetValue(), "hello");
  EXPECT_TRUE(probe->text.IsDefault());  // a string slot takes no link
  // The String subclass took the bare id 3 as a link, where the exact string slot above takes only
  // a default.
  EXPECT_EQ(probe->textSubclass.GetNode(), stringNode);
  // The texture slot is a value slot by type, yet its entry is a bare id with no default.
  EXPECT_EQ(probe->picture.GetNode(), textureNode);
  EXPECT_EQ(probe->single.GetNode(), document);  // the last of [4, 9]
  // Of [2, 3, 2, 9] the repeated 2 is refused by the slot, which leaves 2, 3, 9 in the order
  // written and, as the last check shows, no error line.
  EXPECT_EQ(probe->many.GetNodes(), (std::vector<Node*>{floatNode, stringNode, document}));
  // A link of a kind the slot does not accept is refused without a word.
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(document->graphs.GetNodes().empty());
  EXPECT_TRUE(log.Lines(Error).empty());
}

TEST_F(Loader, UnlistedAndUnknownSlotNamesAreReportedAndTheRestApplied) {
  // A slot can exist in the class and still not be addressable by name, as the spline's time slot
  // shows. Names are also case-sensitive: "distance" is not "Distance".
  Load(Records(R"(
    {"node": "Float Spline", "id": 1, "points": [], "slots": {"Time": {"default": 1}}},
    {"node": "Stub", "id": 2, "source": ":name \"Probe\"\n:returns float\nSHADER { return 1.0; }",
     "slots": {"Source": {"default": "x"}}},
    {"node": "Camera", "id": 3, "slots": {"distance": {"default": 9}, "Near Z": {"default": 4}}})"));
  auto* spline = As<SSpline>(Nodes(), 0);
  auto* stub = As<StubNode>(Nodes(), 1);
  auto* camera = As<CameraNode>(Nodes(), 2);
  ASSERT_TRUE(spline && stub && camera);
  EXPECT_EQ(log.Lines(Error), (std::vector<std::string>{
                              "[JSONDeserializer::ConnectSlots():119]: No such slot: Time",
                              "[JSONDeserializer::ConnectSlots():119]: No such slot: Source",
                              "[JSONDeserializer::ConnectSlots():119]: No such slot: distance",
                          }));
  // The refused entry had a default of 1, but the slot still follows the scene time node, so
  // nothing of the entry was applied.
  EXPECT_EQ(spline->time.GetNode(), &GetSceneTimeNode());
  // rfind with position 0 can only match at the start, so this checks that the source begins with
  // the text from the record.
  EXPECT_EQ(stub->GetSource().rfind(":name \"Probe\"", 0), 0u);
  EXPECT_EQ(*camera->distance.GetDefaultNode()->GetValue(), 50.0f);
  // An unknown name costs only its own entry; the next entry of the same record is still applied.
  EXPECT_EQ(*camera->nearZ.GetDefaultNode()->GetValue(), 4.0f);
}

TEST_F(Loader, EmptyNodesArrayLogsProgressAndReturnsNone) {
  // An empty "nodes" array is a usable text, unlike a missing one: the progress lines appear and
  // no error does. The extra member "other" is ignored without a word.
  EXPECT_EQ(Load(R"({"nodes": [], "other": 1})"), nullptr);
  EXPECT_TRUE(Nodes().empty());
  EXPECT_EQ(log.Lines(Info), ProgressLines);
  EXPECT_TRUE(log.Lines(Error).empty());
}

TEST_F(Loader, WithoutDocumentRecordReturnsNoneButBuildsTheGraph) {
  // A null result here says only that no Document record was found. The nodes are made and linked
  // all the same, so whoever calls the loader must have another way to reach them.
  EXPECT_EQ(Load(Records(R"({"node": "Graph", "id": 1, "slots": {"nodes": [2]}},
                             {"node": "Float", "id": 2, "value": 1})")),
            nullptr);
  ASSERT_EQ(Nodes().size(), 2u);
  auto* graph = As<Graph>(Nodes(), 0);
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->nodes.GetNodes(), (std::vector<Node*>{Nodes()[1]}));
}

TEST_F(Loader, SplinePointsOutOfOrderAreSortedWithTheirOwnFlags) {
  // The times come as 5, 0, 2 and the flags differ from point to point, so flags left behind while
  // sorting would show up on the wrong point.
  Load(Records(R"({"node": "Float Spline", "id": 1, "points": [
    {"time": 5, "value": 30, "autotangent": true, "breakpoint": false, "linear": true},
    {"time": 0, "value": 10, "autotangent": true, "breakpoint": true, "linear": false},
    {"time": 2, "value": 0, "autotangent": false, "breakpoint": false, "linear": false}]})"));
  auto* spline = As<SSpline>(Nodes(), 0);
  ASSERT_NE(spline, nullptr);
  const std::vector<SplinePoint>& points = spline->GetPoints();
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0].time, 0.0f);
  EXPECT_EQ(points[1].time, 2.0f);
  EXPECT_EQ(points[2].time, 5.0f);
  EXPECT_TRUE(points[0].breakpoint);
  EXPECT_FALSE(points[0].linear);
  EXPECT_FALSE(points[1].autotangent);
  EXPECT_FALSE(points[1].breakpoint);
  EXPECT_TRUE(points[2].linear);
  EXPECT_FALSE(points[2].breakpoint);
  // Inserted between (0, 10) and (5, 30) it took their slope, and kept it
  // when its autotangent was turned off.
  EXPECT_FLOAT_EQ(points[1].outTangent, 4.0f);
}

TEST(LoaderVectors, VectorObjectsNeedEveryComponentAndIgnoreExtras) {
  rapidjson::Document json;
  // Element 0 has more members than any vector needs, element 1 lacks "y", and element 2 is not an
  // object at all.
  json.Parse(R"([{"x": 1, "y": 2.5, "z": -3, "w": 4, "q": "extra"}, {"x": 1, "z": 2}, 7])");
  ASSERT_FALSE(json.HasParseError());
  // Starting from 9 rather than 0 makes it visible whether a read wrote to its target.
  vec2 v2{9, 9};
  vec3 v3{9, 9, 9};
  vec4 v4{9, 9, 9, 9};
  // ReadValue returns null on success and otherwise a text naming the problem, which the loader's
  // error lines put after the member's name.
  EXPECT_EQ(ReadValue(json[0], v2), nullptr);
  EXPECT_EQ(ReadValue(json[0], v3), nullptr);
  EXPECT_EQ(ReadValue(json[0], v4), nullptr);
  EXPECT_EQ(v2, (vec2{1, 2.5f}));
  EXPECT_EQ(v3.z, -3.0f);
  EXPECT_EQ(v4.w, 4.0f);
  EXPECT_STREQ(ReadValue(json[1], v3), "has no number \"y\"");
  EXPECT_STREQ(ReadValue(json[2], v2), "is not an object");
  EXPECT_EQ(v2, (vec2{1, 2.5f}));  // unchanged on a problem
}

namespace {

// One row of the malformed-input table: the text to load, the errors it must log, and a check on
// what was loaded in spite of them. An empty error list means the text must load without
// complaint.
struct MalformedCase {
  const char* name;
  std::string text;
  std::vector<const char*> errors;  // one substring per expected Error line, in order
  using Check = void (*)(Document* root, const std::vector<Node*>& nodes);
  // A plain function pointer rather than std::function, because the test compares it with
  // Unusable. The lambdas in the table can be stored here only as long as they capture nothing.
  Check check;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the bytes of the struct.
void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.name; }

// A document record first and a float record last, around the records under test.
std::string Around(const std::string& records) {
  // The first record under test is number 1 in error messages, since numbering starts at 0 with
  // the document. Ids 1 and 100 are taken. The float becomes node 1 if the single record under
  // test is dropped, and node 2 if it is made.
  return Records(R"({"node": "Document", "id": 1}, )" + records + R"(, {"node": "Float", "id": 100, "value": 7})");
}

// Also serves as a marker: the test expects no progress lines exactly for the cases whose check is
// this function. A new case with an unusable text must therefore name it, not a lambda that does
// the same.
void Unusable(Document* root, const std::vector<Node*>& nodes) {
  EXPECT_EQ(root, nullptr);
  EXPECT_TRUE(nodes.empty());
}

// The bad record made no node; the records around it loaded.
void RecordSkipped(Document* root, const std::vector<Node*>& nodes) {
  // Just the document and the trailing float. The float having its value shows that loading went
  // on after the bad record.
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(root, nodes[0]);
  auto* last = As<FloatNode>(nodes, 1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(*last->GetValue(), 7.0f);
}

CameraNode* CameraAt(const std::vector<Node*>& nodes, size_t index) { return As<CameraNode>(nodes, index); }

// Expects the camera as node 1 with its "Distance" slot as the class made it. Entries are applied
// whole or not at all: {"default": 9, "id": 99} must leave 50 in the default, not 9, because the
// id is unknown.
void DistanceUntouched(Document*, const std::vector<Node*>& nodes) {
  CameraNode* camera = CameraAt(nodes, 1);
  ASSERT_NE(camera, nullptr);
  EXPECT_TRUE(camera->distance.IsDefault());
  EXPECT_EQ(*camera->distance.GetDefaultNode()->GetValue(), 50.0f);
}

// Expects the graph as node 1 and compares its members, in order, with the nodes at the given
// indices. These are positions in the node list, not ids: {0, 2} means the first and third nodes
// made.
void GraphLinks(const std::vector<Node*>& nodes, std::vector<size_t> expected) {
  auto* graph = As<Graph>(nodes, 1);
  ASSERT_NE(graph, nullptr);
  std::vector<Node*> linked;
  // An index past the end throws through at(), which fails the test instead of reading beyond the
  // list.
  for (size_t index : expected) linked.push_back(nodes.at(index));
  EXPECT_EQ(graph->nodes.GetNodes(), linked);
}

// The table is built on the first call, so it does not depend on the order in which global objects
// are initialised. Expected errors are substrings: some rows include the bracketed function and
// number to pin the place that logs, the others give just the message.
const std::vector<MalformedCase>& MalformedCases() {
  static const std::vector<MalformedCase> cases = {
      // The whole text is unusable.
      {"EmptyText", "", {"Document is not valid JSON: The document is empty. (at byte 0)"}, Unusable},
      {"NotJson", R"({"nodes": [})", {"Document is not valid JSON: Invalid value. (at byte 11)"}, Unusable},
      {"TrailingText", R"({"nodes": []} x)", {"Document is not valid JSON: The document root must not be followed by other values."}, Unusable},
      {"RootNotObject", R"([{"nodes": []}])", {"Document root is not an object"}, Unusable},
      {"NoNodes", R"({"node": []})", {"Document has no \"nodes\""}, Unusable},
      {"NodesNotArray", R"({"nodes": {"node": "Document", "id": 1}})", {"Document \"nodes\" is not an array"}, Unusable},

      // One record is skipped.
      {"RecordNotObject", Around("5"), {"Record 1: not an object, record skipped"}, RecordSkipped},
      {"NodeMissing", Around(R"({"id": 2})"), {"Record 1 (id 2): \"node\" is missing, record skipped"}, RecordSkipped},
      {"NodeNotString", Around(R"({"node": 3, "id": 2})"), {"Record 1 (id 2): \"node\" is not a string, record skipped"}, RecordSkipped},
      {"IdMissing", Around(R"({"node": "Float"})"), {"Record 1: \"id\" is missing, record skipped"}, RecordSkipped},
      {"IdReal", Around(R"({"node": "Float", "id": 2.5})"), {"Record 1: \"id\" is not an integer, record skipped"}, RecordSkipped},
      {"IdWholeReal", Around(R"({"node": "Float", "id": 2.0})"), {"Record 1: \"id\" is not an integer, record skipped"}, RecordSkipped},
      {"IdString", Around(R"({"node": "Float", "id": "2"})"), {"Record 1: \"id\" is not an integer id, record skipped"}, RecordSkipped},
      {"IdAbove32Bits", Around(R"({"node": "Float", "id": 2147483648})"), {"Record 1: \"id\" does not fit in 32 bits, record skipped"}, RecordSkipped},
      {"IdBelow32Bits", Around(R"({"node": "Float", "id": -2147483649})"), {"Record 1: \"id\" does not fit in 32 bits, record skipped"}, RecordSkipped},
      {"UnknownClass", Around(R"({"node": "float", "id": 2})"), {"Record 1 (id 2): unknown node class \"float\", record skipped"}, RecordSkipped},
      {"SkippedRecordLeavesItsIdToTheEarlierNode",
       Records(R"({"node": "Float", "id": 3, "value": 1}, {"node": "Graph", "id": 2, "slots": {"nodes": [3]}},
                  {"node": "Nothing", "id": 3})"),
       {"Record 2 (id 3): unknown node class \"Nothing\", record skipped"},
       [](Document*, const std::vector<Node*>& nodes) { GraphLinks(nodes, {0}); }},
      {"SkippedRecordIdCannotBeLinked",
       Around(R"({"node": "Graph", "id": 2, "slots": {"nodes": [3, 100]}}, {"node": "Nothing", "id": 3})"),
       {"Record 2 (id 3): unknown node class \"Nothing\", record skipped",
        "Record 1 (id 2): slot \"nodes\"[0]: no record has id 3, link skipped"},
       [](Document*, const std::vector<Node*>& nodes) { GraphLinks(nodes, {2}); }},

      // One member is skipped; the node is made.
      {"NameNotString", Around(R"({"node": "Float", "id": 2, "name": 5, "value": 1})"),
       {"Record 1 (id 2): \"name\" is not a string, member skipped"},
       [](Document*, const std::vector<Node*>& nodes) {
         // The bad "name" is left out and stays empty, but the "value" in the same record is still
         // read.
         auto* node = As<FloatNode>(nodes, 1);
         ASSERT_NE(node, nullptr);
         EXPECT_EQ(node->GetName(), "");
         EXPECT_EQ(*node->GetValue(), 1.0f);
       }},
      {"PositionWithoutY", Around(R"({"node": "Graph", "id": 2, "position": {"x": 3}})"),
       {"Record 1 (id 2): \"position\" has no number \"y\", member skipped"},
       [](Document*, const std::vector<Node*>& nodes) { EXPECT_EQ(nodes.at(1)->GetPosition(), (vec2{0, 0})); }},
      {"PositionNotObject", Around(R"({"node": "Graph", "id": 2, "position": [1, 2]})"),
       {"Record 1 (id 2): \"position\" is not an object, member skipped"},
       [](Document*, const std::vector<Node*>& nodes) { EXPECT_EQ(nodes.at(1)->GetPosition(), (vec2{0, 0})); }},
      {"FloatValueMissing", Around(R"({"node": "Float", "id": 2})"),
       {"[JSONDeserializer::DeserializeFloatNode():71]: Record 1 (id 2): \"value\" is missing, member skipped"},
       [](Document*, const std::vector<Node*>& nodes) { EXPECT_EQ(*As<FloatNode>(nodes, 1)->GetValue(), 0.0f); }},
      {"FloatValueString", Around(R"({"node": "Float", "id": 2, "value": "1"})"),
       {"Record 1 (id 2): \"value\" is not a number, member skipped"},
       [](Document*, const std::vector<Node*>& nodes) { EXPECT_EQ(*As<FloatNode>(nodes, 1)->GetValue(), 0.0f); }},
      // Beyond the float range is no fault: the value rounds to an infinity.
      {"FloatValueBeyondFloatRangeIsInfinite", Around(R"({"node": "Float", "id": 2, "value": -1e300})"), {},
       [](Document*, const std::vector<Node*>& nodes) {
         // -1e300 is a valid double but far beyond the largest float, about 3.4e38, so the
         // conversion gives minus infinity and no error line.
         EXPECT_EQ(*As<FloatNode>(nodes, 1)->GetValue(), -std::numeric_limits<float>::infinity());
       }},
      {"Vec3ValueWithoutZ", Around(R"({"node": "Vec3", "id": 2, "value": {"x": 1, "y": 2}})"),
       {"[JSONDeserializer::DeserializeVec3Node():78]: Record 1 (id 2): \"value\" has no number \"z\", member skipped"},
       [](Document*, const std::vector<Node*>& nodes) {
         const vec3& v = *As<Vec3Node>(nodes, 1)->GetValue();
         // x and y were given as 1 and 2, yet all three stay 0: a vector with a missing component
         // is not applied in part.
         EXPECT_TRUE(v.x == 0 && v.y == 0 && v.z == 0);
       }},
      {"Vec4ComponentBeyondFloatRangeIsInfinite",
       Around(R"({"node": "Vec4", "id": 2, "value": {"x": 1, "y": 2, "z": 3, "w": 1e39}})"), {},
       [](Document*, const std::vector<Node*>& nodes) {
         const vec4& v = *As<Vec4Node>(nodes, 1)->GetValue();
         // Only w overflows, 1e39 being above about 3.4e38. The other components keep their
         // values, and the vector is accepted.
         EXPECT_TRUE(v.x == 1 && v.y == 2 && v.z == 3 && v.w == std::numeric_limits<float>::infinity());
       }},
      {"SplinePointBeyondFloatRangeIsKept",
       Around(R"({"node": "Float Spline", "id": 2, "points": [
         {"time": 0, "value": 1, "autotangent": true, "breakpoint": false, "linear": false},
         {"time": 3.5e38, "value": -1e39, "autotangent": true, "breakpoint": false, "linear": false}]})"),
       {},
       [](Document*, const std::vector<Node*>& nodes) {
         const std::vector<SplinePoint>& points = As<SSpline>(nodes, 1)->GetPoints();
         // The time 3.5e38 lies just above the largest float and becomes infinity. The point is
         // kept, and still sorts after the one at time 0.
         ASSERT_EQ(points.size(), 2u);
         EXPECT_EQ(points[1].time, std::numeric_limits<float>::infinity());
         EXPECT_EQ(points[1].value, -std::numeric_limits<float>::infinity());
       }},
      {"SplinePointsMissing", Around(R"({"node": "Float Spline", "id": 2})"),
       {"Record 1 (id 2): \"points\" is missing, member skipped"},
       [](Document*, const std::vector<Node*>& nodes) { EXPECT_TRUE(As<SSpline>(nodes, 1)->GetPoints().empty()); }},
      {"SplineBadPointsSkipped",
       Around(R"({"node": "Float Spline", "id": 2, "points": [
         {"time": 0, "value": 1, "autotangent": true, "breakpoint": false, "linear": false},
         {"time": 1, "value": 2, "autotangent": true, "breakpoint": false},
         7,
         {"time": "3", "value": 2, "autotangent": true, "breakpoint": false, "linear": false},
         {"time": 2, "value": 3, "autotangent": true, "breakpoint": false, "linear": 0}
         ,{"time": 4, "value": 5, "autotangent": false, "breakpoint": true, "linear": true}]})"),
       {"[JSONDeserializer::DeserializeSplineNode():96]: Record 1 (id 2): \"points\"[1]: \"linear\" is missing, point skipped",
        "Record 1 (id 2): \"points\"[2] is not an object, point skipped",
        "Record 1 (id 2): \"points\"[3]: \"time\" is not a number, point skipped",
        "Record 1 (id 2): \"points\"[4]: \"linear\" is not a boolean, point skipped"},
       [](Document*, const std::vector<Node*>& nodes) {
         const std::vector<SplinePoint>& points = As<SSpline>(nodes, 1)->GetPoints();
         // Of six points, those at positions 1 to 4 are skipped and 0 and 5 remain, so points[1]
         // is the one with time 4. The error lines count positions in the JSON array, not among
         // the points kept. A "linear" of 0 is refused because a number is not taken for a
         // boolean.
         ASSERT_EQ(points.size(), 2u);
         EXPECT_EQ(points[0].time, 0.0f);
         EXPECT_EQ(points[1].time, 4.0f);
         EXPECT_TRUE(points[1].breakpoint);
       }},

      // One slot entry or link is skipped; nothing of it is applied.
      {"SlotsNotObject", Around(R"({"node": "Camera", "id": 2, "slots": [1]})"),
       {"[JSONDeserializer::ConnectSlots():114]: Record 1 (id 2): \"slots\" is not an object, member skipped"},
       DistanceUntouched},
      {"ValueEntryNotObject", Around(R"({"node": "Camera", "id": 2, "slots": {"Distance": 100}})"),
       {"[JSONDeserializer::ConnectValueSlot():140]: Record 1 (id 2): slot \"Distance\" is not an object, entry skipped"},
       DistanceUntouched},
      {"ValueEntryWithoutDefault", Around(R"({"node": "Camera", "id": 2, "slots": {"Distance": {"id": 100}}})"),
       {"Record 1 (id 2): slot \"Distance\": \"default\" is missing, entry skipped"}, DistanceUntouched},
      {"ValueEntryDefaultNotNumber", Around(R"({"node": "Camera", "id": 2, "slots": {"Distance": {"default": true}}})"),
       {"Record 1 (id 2): slot \"Distance\": \"default\" is not a number, entry skipped"}, DistanceUntouched},
      {"ValueEntryIdUnknown", Around(R"({"node": "Camera", "id": 2, "slots": {"Distance": {"default": 9, "id": 99}}})"),
       {"[JSONDeserializer::ConnectById():150]: Record 1 (id 2): slot \"Distance\": no record has id 99, entry skipped"},
       DistanceUntouched},
      {"ValueEntryIdHuge", Around(R"({"node": "Camera", "id": 2, "slots": {"Distance": {"default": 9, "id": 1e300}}})"),
       {"Record 1 (id 2): slot \"Distance\": \"id\" does not fit in 32 bits, entry skipped"}, DistanceUntouched},
      {"ValueEntryIdJustAbove32Bits", Around(R"({"node": "Camera", "id": 2, "slots": {"Distance": {"default": 9, "id": 2147483648.5}}})"),
       {"Record 1 (id 2): slot \"Distance\": \"id\" does not fit in 32 bits, entry skipped"}, DistanceUntouched},
      {"ValueEntryIdString", Around(R"({"node": "Camera", "id": 2, "slots": {"Distance": {"default": 9, "id": "100"}}})"),
       {"Record 1 (id 2): slot \"Distance\": \"id\" is not a number, entry skipped"}, DistanceUntouched},
      {"Vec3DefaultWithoutZ",
       Around(R"({"node": "Camera", "id": 2, "slots": {"Target": {"default": {"x": 1, "y": 2}}, "Distance": {"default": 5}}})"),
       {"Record 1 (id 2): slot \"Target\": \"default\" has no number \"z\", entry skipped"},
       [](Document*, const std::vector<Node*>& nodes) {
         CameraNode* camera = CameraAt(nodes, 1);
         ASSERT_NE(camera, nullptr);
         // "Target" gave x as 1 but lacked z, so the whole entry was dropped and x is still 0.
         EXPECT_EQ(camera->target.GetDefaultNode()->GetValue()->x, 0.0f);
         EXPECT_EQ(*camera->distance.GetDefaultNode()->GetValue(), 5.0f);  // the next entry still applies
       }},
      {"StringEntryNotObject", Around(R"({"node": "Loader Probe", "id": 2, "slots": {"Text": "hello"}})"),
       {"[JSONDeserializer::ConnectStringSlot():131]: Record 1 (id 2): slot \"Text\" is not an object, entry skipped"},
       [](Document*, const std::vector<Node*>& nodes) { EXPECT_EQ(As<LoaderProbe>(nodes, 1)->text.Read(), ""); }},
      {"StringEntryDefaultNotString", Around(R"({"node": "Loader Probe", "id": 2, "slots": {"Text": {"default": 5}}})"),
       {"Record 1 (id 2): slot \"Text\": \"default\" is not a string, entry skipped"},
       [](Document*, const std::vector<Node*>& nodes) { EXPECT_EQ(As<LoaderProbe>(nodes, 1)->text.Read(), ""); }},
      {"LinkEntryString", Around(R"({"node": "Graph", "id": 2, "slots": {"nodes": "100"}})"),
       {"[JSONDeserializer::ConnectLinks():160]: Record 1 (id 2): slot \"nodes\" is neither an id nor an array of ids, entry skipped"},
       [](Document*, const std::vector<Node*>& nodes) { GraphLinks(nodes, {}); }},
      {"LinkEntryReal", Around(R"({"node": "Graph", "id": 2, "slots": {"nodes": 100.0}})"),
       {"Record 1 (id 2): slot \"nodes\" is not an integer, entry skipped"},
       [](Document*, const std::vector<Node*>& nodes) { GraphLinks(nodes, {}); }},
      {"LinkEntryUnknownId", Around(R"({"node": "Graph", "id": 2, "slots": {"nodes": 99}})"),
       {"Record 1 (id 2): slot \"nodes\": no record has id 99, link skipped"},
       [](Document*, const std::vector<Node*>& nodes) { GraphLinks(nodes, {}); }},
      {"LinkArrayWithBadElements",
       Around(R"({"node": "Graph", "id": 2, "slots": {"nodes": [1, "x", 99, 4294967296, 100, null]}})"),
       {"Record 1 (id 2): slot \"nodes\"[1] is not an integer id, link skipped",
        "Record 1 (id 2): slot \"nodes\"[2]: no record has id 99, link skipped",
        "Record 1 (id 2): slot \"nodes\"[3] does not fit in 32 bits, link skipped",
        "Record 1 (id 2): slot \"nodes\"[5] is not an integer id, link skipped"},
       [](Document*, const std::vector<Node*>& nodes) { GraphLinks(nodes, {0, 2}); }},
  };
  return cases;
}

// Adds GetParam to the Loader fixture, so every case gets its own tracker and log.
class LoaderMalformed : public Loader, public testing::WithParamInterface<MalformedCase> {};

}  // namespace

// Runs one row of the table: first the error lines, then the progress lines, and last the row's
// own check of the nodes.
TEST_P(LoaderMalformed, ReportsEachProblemOnceAndKeepsTheRest) {
  const MalformedCase& c = GetParam();
  Document* root = Load(c.text);
  std::vector<std::string> errors = log.Lines(Error);
  // Must be an ASSERT, since the loop below indexes c.errors by the position of each logged line.
  // On failure it prints all the lines that were logged.
  ASSERT_EQ(errors.size(), c.errors.size()) << testing::PrintToString(errors);
  // Holds every error line to one form, a bracketed function and line number, a colon, one space
  // and then text, as in "[JSONDeserializer::ConnectById():150]: Record 1". This also covers the
  // rows that give only the message.
  const std::regex prefix(R"(^\[JSONDeserializer::\w+\(\):\d+\]: \S)");
  for (size_t i = 0; i < errors.size(); ++i) {
    // Line i is compared with entry i, so the order of the errors counts as well as their number.
    EXPECT_NE(errors[i].find(c.errors[i]), std::string::npos) << errors[i];
    EXPECT_TRUE(std::regex_search(errors[i], prefix)) << errors[i];
  }
  // Progress is logged only when the text was usable.
  EXPECT_EQ(log.Lines(Info).empty(), c.check == Unusable);
  // Comes last, after the log has been checked, and receives a null root for unusable texts as
  // well as for those without a Document record.
  c.check(root, Nodes());
}

// The case name becomes part of the test's name, so it must be unique in the table and contain
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LoaderMalformed, testing::ValuesIn(MalformedCases()),
                         [](const testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });
