// --graph's DOT text: the shipped documents and a document with dropped and
// broken records, read back with a small DOT reader (and laid out by
// Graphviz's dot when it is installed): one DOT node per node made, one edge
// per link written in the document (a graph's "nodes" are its cluster), the
// dropped records named with their reasons, and names escaped so that any
// text lays out.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "loader/GraphDot.h"
#include "loader/JSONDeserializer.h"
#include "loader/UnloadDocument.h"
#include "support/ChildProcess.h"
#include "support/LogCapture.h"
#include "support/NodeTracker.h"
#include "support/RecordingGraphics.h"

namespace fs = std::filesystem;

namespace {

// What the reader found: nodes with their label and cluster, edges.
struct DotGraph {
  std::map<std::string, std::map<std::string, std::string>> nodes;  // id -> attributes
  std::map<std::string, std::string> clusterOf;                     // node id -> cluster id
  struct Edge {
    std::string from, to;
    std::map<std::string, std::string> attributes;
  };
  std::vector<Edge> edges;
};

// A reader for the DOT this player writes (and any DOT of the same forms):
// statements of nodes, edges, attribute lists and subgraphs. Quoted strings
// must hold only printable ASCII and the escapes \" \\ \n. Fails the test on
// anything else.
class DotReader {
 public:
  explicit DotReader(const std::string& text) : text(text) {}

  DotGraph Read() {
    Expect("digraph");
    Token();  // the title
    Expect("{");
    Statements("");
    Skip();
    EXPECT_EQ(at, text.size()) << "text after the graph";
    return graph;
  }

 private:
  void Statements(const std::string& cluster) {
    for (;;) {
      Skip();
      if (Peek("}")) {
        ++at;
        return;
      }
      std::string first = Token();
      if (first.empty()) return;
      if (first == "subgraph") {
        std::string id = Token();
        Expect("{");
        Statements(id);
      } else if (first == "graph" || first == "node" || first == "edge") {
        Attributes();
      } else if (Skip(), Peek("=")) {
        ++at;
        Token();
      } else if (Peek("->")) {
        at += 2;
        DotGraph::Edge edge{first, Token(), {}};
        edge.attributes = Attributes();
        graph.edges.push_back(edge);
      } else {
        auto attributes = Attributes();
        EXPECT_FALSE(graph.nodes.count(first)) << "node declared twice: " << first;
        graph.nodes[first] = attributes;
        if (!cluster.empty()) graph.clusterOf[first] = cluster;
      }
      Skip();
      if (Peek(";")) ++at;
      if (::testing::Test::HasFailure()) return;
    }
  }
  std::map<std::string, std::string> Attributes() {
    std::map<std::string, std::string> attributes;
    Skip();
    if (!Peek("[")) return attributes;
    ++at;
    for (;;) {
      Skip();
      if (Peek("]")) {
        ++at;
        return attributes;
      }
      std::string key = Token();
      Expect("=");
      attributes[key] = Token();
      Skip();
      if (Peek(",")) ++at;
      if (key.empty() || ::testing::Test::HasFailure()) return attributes;
    }
  }
  void Skip() {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  }
  bool Peek(const char* word) { return text.compare(at, std::strlen(word), word) == 0; }
  void Expect(const char* word) {
    Skip();
    if (!Peek(word)) {
      ADD_FAILURE() << "expected " << word << " at byte " << at << ": " << text.substr(at, 40);
      at = text.size();
      return;
    }
    at += std::strlen(word);
  }
  // An identifier or a quoted string (unescaped).
  std::string Token() {
    Skip();
    std::string token;
    if (at < text.size() && text[at] == '"') {
      for (++at; at < text.size() && text[at] != '"'; ++at) {
        const unsigned char c = text[at];
        if (c < 0x20 || c >= 0x7F) ADD_FAILURE() << "raw byte " << int(c) << " in a quoted string";
        if (c == '\\') {
          const char next = at + 1 < text.size() ? text[++at] : 0;
          if (next != '"' && next != '\\' && next != 'n') ADD_FAILURE() << "escape \\" << next;
          token += next == 'n' ? '\n' : next;
        } else {
          token += char(c);
        }
      }
      if (at >= text.size()) ADD_FAILURE() << "unterminated string";
      ++at;
      return token;
    }
    while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_' ||
                                text[at] == '.'))
      token += text[at++];
    if (token.empty()) {
      ADD_FAILURE() << "expected a name at byte " << at << ": " << text.substr(at, 40);
      at = text.size();
    }
    return token;
  }

  const std::string& text;
  size_t at = 0;
  DotGraph graph;
};

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Links as the document writes them: every id in a slot entry (a number, the
// elements of an array, a value slot's "id"), and apart from them the
// graphs' "nodes" entries.
struct WrittenLinks {
  size_t links = 0;        // not counting graph members
  size_t graphMembers = 0;
};

WrittenLinks CountWrittenLinks(const std::string& text) {
  rapidjson::Document json;
  json.Parse(text.c_str());
  WrittenLinks counted;
  for (const auto& record : json["nodes"].GetArray()) {
    if (!record.HasMember("slots")) continue;
    const bool graph = std::string(record["node"].GetString()) == "Graph";
    for (const auto& slot : record["slots"].GetObject()) {
      const auto& entry = slot.value;
      size_t ids = entry.IsNumber()  ? 1
                   : entry.IsArray() ? entry.Size()
                   : entry.IsObject() && entry.HasMember("id") ? 1
                                                               : 0;
      (graph && std::string(slot.name.GetString()) == "nodes" ? counted.graphMembers : counted.links) += ids;
    }
  }
  return counted;
}

// Lays the text out with Graphviz's dot when it is installed; true otherwise.
bool LaysOut(const std::string& dot) {
  if (!ProgramOnPath("dot")) return true;
  const fs::path file = fs::temp_directory_path() / ("graph_dot_test_" + std::to_string(getpid()) + ".dot");
  std::ofstream(file, std::ios::binary) << dot;
  const int status = std::system(("dot -Tsvg '" + file.string() + "' > /dev/null").c_str());
  fs::remove(file);
  return status == 0;
}

class GraphDotTest : public RecordingGraphicsTest {
 protected:
  void TearDown() override {
    // Documents with their textures first; the tracker takes what is left.
    for (Document* document : documents) UnloadDocument(document);
    tracker.DestroyNodes();
    RecordingGraphicsTest::TearDown();
  }
  std::string Dot(const std::string& text, LoadReport& report) {
    Document* document = LoadDocument(text.c_str(), &report);
    if (document) documents.push_back(document);
    return DocumentToDot(document, report, {}, "test");
  }
  NodeTracker tracker;
  std::vector<Document*> documents;
};

TEST_F(GraphDotTest, ShippedDocumentsHaveOneNodePerNodeMadeAndOneEdgePerWrittenLink) {
  for (const char* file : {"data/megtolt.grf", "data/megpirosodik.grf", "data/end.grf"}) {
    SCOPED_TRACE(file);
    const std::string text = ReadText(file);
    LoadReport report;
    const std::string dot = Dot(text, report);
    const DotGraph graph = DotReader(dot).Read();
    ASSERT_FALSE(HasFailure()) << dot.substr(0, 2000);

    size_t made = 0;
    for (const LoadedRecord& record : report.records) made += record.node != nullptr;
    EXPECT_EQ(made, report.records.size());  // the shipped documents drop nothing
    EXPECT_EQ(graph.nodes.size(), made);
    const WrittenLinks written = CountWrittenLinks(text);
    EXPECT_EQ(graph.edges.size(), written.links);
    // Every graph member sits in the graph's cluster: all but the document.
    EXPECT_EQ(graph.clusterOf.size(), written.graphMembers + 1);
    for (const auto& [id, attributes] : graph.nodes)
      EXPECT_EQ(attributes.at("label").find("problem"), std::string::npos) << attributes.at("label");
    for (const DotGraph::Edge& edge : graph.edges) {
      EXPECT_TRUE(graph.nodes.count(edge.from) && graph.nodes.count(edge.to)) << edge.from << " -> " << edge.to;
      EXPECT_FALSE(edge.attributes.at("label").empty());
    }
    EXPECT_TRUE(LaysOut(dot));
  }

  // What a node shows: name, class and value; passes and their stubs apart.
  LoadReport report;
  const DotGraph graph = DotReader(Dot(ReadText("data/megtolt.grf"), report)).Read();
  std::map<std::string, std::string> byLabel;
  for (const auto& [id, attributes] : graph.nodes) byLabel[attributes.at("label")] = id;
  ASSERT_TRUE(byLabel.count("Silence\nFloat\n0"));
  ASSERT_TRUE(byLabel.count("Sky pass\nPass"));
  ASSERT_TRUE(byLabel.count("sky-fragment\nStub\nstub sky-fragment"));
  EXPECT_EQ(graph.nodes.at(byLabel["Sky pass\nPass"]).at("fillcolor"), "lightblue");
  EXPECT_EQ(graph.nodes.at(byLabel["sky-fragment\nStub\nstub sky-fragment"]).at("shape"), "note");
  bool stubEdge = false;
  for (const DotGraph::Edge& edge : graph.edges)
    stubEdge = stubEdge || (edge.from == byLabel["sky-fragment\nStub\nstub sky-fragment"] &&
                            edge.to == byLabel["Sky pass\nPass"] && edge.attributes.at("label") == "Fragment shader");
  EXPECT_TRUE(stubEdge);
}

TEST_F(GraphDotTest, DroppedAndBrokenRecordsAreShownWithTheirReasons) {
  LogCapture log;  // the loader's error lines are expected here
  const std::string text = R"({"nodes": [
  {"node": "Document", "id": 1, "slots": {"graphs": [2, 3]}},
  {"node": "Graph", "id": 2, "name": "main", "slots": {"nodes": [4, 5, 6, 7]}},
  {"node": "Graph", "id": 3, "name": "second", "slots": {"nodes": [5]}},
  {"node": "Float", "id": 4, "name": "Say \"hi\" \\ Ő\nnext \u0001", "value": 2.5},
  {"node": "Vec3", "id": 5, "name": "Shared", "value": {"x": 1, "y": 2, "z": 3}},
  {"node": "Texture", "id": 6, "name": "Broken", "width": 2, "height": 2, "type": "RGBA8", "base64": "AAAA"},
  {"node": "Floats To Vec3", "id": 7, "name": "Mix", "slots": {"X": {"default": 0, "id": 4}, "Y": {"default": 0, "id": 99}}},
  {"node": "Bogus", "id": 8, "name": "Mystery"},
  {"id": 9},
  "not a record"
]})";
  LoadReport report;
  const std::string dot = Dot(text, report);
  const DotGraph graph = DotReader(dot).Read();
  ASSERT_FALSE(HasFailure()) << dot;

  // Seven nodes made, three records dropped, each named with its reason.
  ASSERT_EQ(report.records.size(), 10u);
  size_t made = 0, dropped = 0;
  for (const auto& [id, attributes] : graph.nodes) (id.rfind("dropped", 0) == 0 ? dropped : made)++;
  EXPECT_EQ(made, 7u);
  EXPECT_EQ(dropped, 3u);
  EXPECT_NE(graph.nodes.at("dropped7").at("label").find("Bogus\ndropped: unknown node class \"Bogus\""),
            std::string::npos)
      << graph.nodes.at("dropped7").at("label");
  EXPECT_NE(graph.nodes.at("dropped8").at("label").find("record 8 (id 9)\ndropped: \"node\" is missing"),
            std::string::npos)
      << graph.nodes.at("dropped8").at("label");
  EXPECT_NE(graph.nodes.at("dropped9").at("label").find("dropped: not an object"), std::string::npos);
  // Made but not built, or not fully linked: outlined red with the loader's reason.
  EXPECT_EQ(graph.nodes.at("n5").at("color"), "red");
  EXPECT_NE(graph.nodes.at("n5").at("label").find("problem: \"base64\" holds"), std::string::npos);
  EXPECT_NE(graph.nodes.at("n6").at("label").find("problem: slot \"Y\": no record has id 99"), std::string::npos);
  EXPECT_FALSE(graph.nodes.at("n3").count("color"));

  // Edges: graphs to the document (2), X from the float; the node the second
  // graph lists as well is a dashed "nodes" edge, its cluster the first.
  ASSERT_EQ(graph.edges.size(), 4u);
  size_t dashed = 0;
  for (const DotGraph::Edge& edge : graph.edges)
    if (edge.attributes.count("style")) {
      ++dashed;
      EXPECT_EQ(edge.from, "n4");
      EXPECT_EQ(edge.to, "n2");
    }
  EXPECT_EQ(dashed, 1u);
  EXPECT_EQ(graph.clusterOf.at("n4"), "cluster_n1");

  // The name with quotes, a backslash, a line end, a non-ASCII letter and a
  // control character: escaped, and read back as written (the control
  // character as U+FFFD).
  EXPECT_EQ(graph.nodes.at("n3").at("label"), "Say \"hi\" \\ &#336;\nnext &#65533;\nFloat\n2.5");
  EXPECT_TRUE(LaysOut(dot));
}

struct EscapeCase {
  std::string text, escaped;
};

TEST(DotEscaped, QuotesBackslashesLineEndsAndEveryNonAsciiCharacter) {
  const EscapeCase cases[] = {
      {"Sky pass", "Sky pass"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"C:\\demo\\l", "C:\\\\demo\\\\l"},  // \l would left-justify a DOT label line
      {"two\nlines", "two\\nlines"},
      {"a & b", "a &amp; b"},
      {"\xc5\x90", "&#336;"},              // Ő, two bytes
      {"\xe2\x82\xac", "&#8364;"},         // €, three
      {"\xf0\x9f\x92\xa5", "&#128165;"},   // four
      {"\t\x7f", "&#65533;&#65533;"},      // control characters
      {"\xff", "&#65533;"},                // not UTF-8
      {"\xc5", "&#65533;"},                // cut short
      {"\xc0\xaf", "&#65533;&#65533;"},    // overlong
      {"\xed\xa0\x80", "&#65533;&#65533;&#65533;"},  // a surrogate
      {"", ""},
  };
  for (const EscapeCase& test : cases) EXPECT_EQ(DotEscaped(test.text), test.escaped) << test.escaped;
}

}  // namespace
