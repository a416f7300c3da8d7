/*
 * Turns a load report into one DOT text, appended piece by piece to a single string. Nodes are
 * first mapped to DOT names and to their records, and all later steps look them up there. Graph
 * clusters come next, then the nodes no cluster took, the dropped records and finally the links.
 * The order matters because a shared set of placed nodes lets each node be declared once, in the
 * first place that claims it. Text that comes from the document passes through DotEscaped, which
 * reads it one code point at a time.
 */
#include "loader/GraphDot.h"

#include <cstdio>
#include <unordered_set>

#include "drawing/Texture.h"
#include "graph/Slot.h"
#include "nodes/SSpline.h"
#include "nodes/ValueNode.h"
#include "render/Pass.h"
#include "shaders/StubNode.h"

namespace {

constexpr uint32_t Replacement = 0xFFFD;

// The code point of the UTF-8 sequence at text[i] (i moves past it), or
// Replacement for a byte that does not start a valid one (i moves one on).
uint32_t NextCodePoint(const std::string& text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  // The lead byte's high bits give the length: 0xxxxxxx is 1, 110xxxxx 2, 1110xxxx 3 and 11110xxx
  // 4. A continuation byte (10xxxxxx) matches none of them and gets 0.
  size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  // Tested before any continuation byte is read, so a sequence cut off by the end of the text is
  // not read past its end.
  if (length == 0 || i + length > text.size()) {
    ++i;
    return Replacement;
  }
  // Strips the length bits: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For the bytes
  // C3 A9, C3 gives 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
  uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      // Moves on by one byte rather than the whole length, so the byte that broke the sequence is
      // read again as a possible lead: C3 followed by "A" gives Replacement, then "A".
      ++i;
      return Replacement;
    }
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Indexed by length: the smallest code point that needs that many bytes. C0 80 decodes to 0,
  // which is below 0x80, and is refused.
  static const uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    ++i;  // overlong, beyond Unicode or a surrogate
    return Replacement;
  }
  i += length;
  return code;
}

std::string Quoted(const std::string& text) { return "\"" + DotEscaped(text) + "\""; }

std::string Number(float value) {
  char text[32];
  // %g keeps six significant digits, so 0.1f shows as 0.1 and 1234567 as 1.23457e+06; the label is
  // for reading, not for restoring the value.
  std::snprintf(text, sizeof text, "%g", double(value));
  return text;
}

// The stored value of a value node, or empty.
std::string ValueOf(Node* node) {
  // The type alone does not tell the class, so each case also casts; a node of a value type that
  // is neither a spline nor a static value gives an empty string and no value line.
  switch (node->GetType()) {
    case NodeType::Float:
      if (auto* spline = dynamic_cast<SSpline*>(node)) return std::to_string(spline->GetPoints().size()) + " points";
      if (auto* value = dynamic_cast<StaticValueNode<NodeType::Float>*>(node)) return Number(*value->GetValue());
      return "";
    case NodeType::Vec2:
      if (auto* value = dynamic_cast<StaticValueNode<NodeType::Vec2>*>(node)) {
        const vec2& v = *value->GetValue();
        return "(" + Number(v.x) + ", " + Number(v.y) + ")";
      }
      return "";
    case NodeType::Vec3:
      if (auto* value = dynamic_cast<StaticValueNode<NodeType::Vec3>*>(node)) {
        const vec3& v = *value->GetValue();
        return "(" + Number(v.x) + ", " + Number(v.y) + ", " + Number(v.z) + ")";
      }
      return "";
    case NodeType::Vec4:
      if (auto* value = dynamic_cast<StaticValueNode<NodeType::Vec4>*>(node)) {
        const vec4& v = *value->GetValue();
        return "(" + Number(v.x) + ", " + Number(v.y) + ", " + Number(v.z) + ", " + Number(v.w) + ")";
      }
      return "";
    case NodeType::String:
      if (auto* value = dynamic_cast<StaticValueNode<NodeType::String>*>(node)) return "\"" + *value->GetValue() + "\"";
      return "";
    case NodeType::Texture:
      if (auto* value = dynamic_cast<StaticValueNode<NodeType::Texture>*>(node)) {
        const Texture* texture = *value->GetValue();
        return texture ? std::to_string(texture->width) + "x" + std::to_string(texture->height) : "no texture";
      }
      return "";
    default: return "";
  }
}

// Joins with real line ends, which Quoted later turns into DOT's \n escape. Joining lines that
// were already escaped would escape their backslashes a second time.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

}  // namespace

std::string DotEscaped(const std::string& text) {
  std::string out;
  // The loop has no increment of its own: NextCodePoint moves i by at least one byte on every
  // path, which is what ends it.
  for (size_t i = 0; i < text.size();) {
    const uint32_t code = NextCodePoint(text, i);
    switch (code) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      // Graphviz decodes entities in labels, so a bare "&" could start one: a name holding the
      // text "&#65;" would show as "A".
      case '&': out += "&amp;"; break;
      default:
        if (code >= 0x20 && code < 0x7F) {
          out += char(code);
        } else {
          // Control characters become the replacement character too: DOT
          // has no way to show them.
          char entity[16];
          // The longest result, "&#1114111;", has 10 characters and fits with its terminator.
          // U+00E9 becomes "&#233;", and a tab becomes "&#65533;".
          std::snprintf(entity, sizeof entity, "&#%u;", code < 0x20 || code == 0x7F ? Replacement : code);
          out += entity;
        }
    }
  }
  return out;
}

std::string DocumentToDot(const Document* document, const LoadReport& report,
                          const std::unordered_map<const Node*, std::string>& failures, const std::string& title) {
  // DOT names: n<record> for the nodes made, dropped<record> for the others.
  std::unordered_map<const Node*, std::string> ids;
  std::unordered_map<const Node*, const LoadedRecord*> records;
  for (size_t i = 0; i < report.records.size(); ++i) {
    if (Node* node = report.records[i].node) {
      // Named by the record's index, not its document id: ids may repeat, and two nodes sharing a
      // DOT name would merge into one.
      ids[node] = "n" + std::to_string(i);
      records[node] = &report.records[i];
    }
  }

  std::string dot = "digraph " + Quoted(title) + " {\n";
  dot += "  graph [rankdir=LR, fontname=\"sans-serif\", label=" + Quoted(title) + ", labelloc=t];\n";
  dot += "  node [fontname=\"sans-serif\", fontsize=10, shape=box, style=rounded];\n";
  dot += "  edge [fontname=\"sans-serif\", fontsize=9];\n";
  // The number is the problem's index, found from its address in the vector, so the loop variable
  // has to stay a reference; a copy would have an unrelated address.
  for (const std::string& problem : report.problems)
    dot += "  problem" + std::to_string(&problem - report.problems.data()) +
           " [shape=box, style=\"dashed,filled\", color=red, fillcolor=mistyrose, label=" +
           Quoted("document: " + problem) + "];\n";

  // Appends one node statement at the given indent. Both maps are read with at(), which throws for
  // an unknown node, so callers pass only nodes that are in ids.
  auto declare = [&](const Node* node, const std::string& indent) {
    const LoadedRecord& record = *records.at(node);
    std::vector<std::string> lines;
    lines.push_back(node->GetName().empty() ? "(unnamed)" : node->GetName());
    lines.push_back(record.className);
    const std::string value = ValueOf(const_cast<Node*>(node));
    if (!value.empty()) lines.push_back(value);
    if (auto* stub = dynamic_cast<const StubNode*>(node); stub && stub->GetMetadata())
      lines.push_back("stub " + stub->GetMetadata()->name);
    std::string attributes;
    switch (node->GetType()) {
      case NodeType::Pass: attributes = "style=\"filled,bold\", fillcolor=lightblue"; break;
      case NodeType::Stub: attributes = "shape=note, style=filled, fillcolor=lightyellow"; break;
      case NodeType::Scene: attributes = "style=\"filled,bold\", fillcolor=palegreen"; break;
      case NodeType::Document: attributes = "shape=folder"; break;
      case NodeType::Graph: attributes = "shape=tab"; break;
      default: break;
    }
    // Depends on the declaration order of NodeType: whatever stands up to Texture, except UInt, is
    // drawn as an ellipse, replacing what the switch chose. An enumerator inserted before Texture
    // would become an ellipse too.
    if (node->GetType() <= NodeType::Texture && node->GetType() != NodeType::UInt) attributes = "shape=ellipse";
    // A copy, so that a build failure can be added to the node's lines while the report stays as
    // it was.
    std::vector<std::string> problems = record.problems;
    if (auto failure = failures.find(node); failure != failures.end()) problems.push_back(failure->second);
    if (!problems.empty()) {
      for (const std::string& problem : problems) lines.push_back("problem: " + problem);
      attributes += std::string(attributes.empty() ? "" : ", ") + "color=red, penwidth=2";
    }
    dot += indent + ids.at(node) + " [label=" + Quoted(Joined(lines)) +
           (attributes.empty() ? "" : ", " + attributes) + "];\n";
  };

  // Graphs as clusters, each node inside the first graph that lists it.
  std::unordered_set<const Node*> placed;
  std::vector<std::pair<const Node*, const Graph*>> alsoListed;
  // The document's graphs in its order, then any graph it does not list.
  std::vector<const Graph*> graphs;
  if (document)
    for (size_t i = 0; i < document->graphs.GetNodes().size(); ++i) graphs.push_back(document->graphs.GetNodeAt(i));
  // This adds graphs the document already listed a second time; the drawn set below filters them
  // out.
  for (const LoadedRecord& record : report.records)
    if (auto* graph = dynamic_cast<const Graph*>(record.node)) graphs.push_back(graph);
  std::unordered_set<const Graph*> drawn;
  for (const Graph* graph : graphs) {
    // Skips graphs that came from no record, as they have no DOT name, and repeats of one already
    // drawn.
    if (!ids.count(graph) || !drawn.insert(graph).second) continue;
    const std::string& id = ids.at(graph);
    // Graphviz draws a subgraph as a box only when its name starts with "cluster".
    dot += "  subgraph cluster_" + id + " {\n    label=" +
           Quoted("graph " + (graph->GetName().empty() ? std::string("(unnamed)") : graph->GetName())) +
           ";\n    style=rounded;\n    color=gray50;\n";
    // The graph's own node sits in its cluster, unless an earlier graph listed it as a member and
    // has already placed it there.
    if (placed.insert(graph).second) declare(graph, "    ");
    for (Node* member : graph->nodes.GetNodes()) {
      if (!ids.count(member)) continue;
      // The first graph to list a node declares it. If graphs A and B both list n4 and A is drawn
      // first, n4 is declared in A, and the pair (n4, B) is kept for a dashed edge at the end. A
      // graph that lists itself gets no such edge.
      if (placed.insert(member).second) declare(member, "    ");
      else if (member != graph) alsoListed.push_back({member, graph});
    }
    dot += "  }\n";
  }
  // Must follow the clusters: insert succeeds only for nodes none of them placed, and those are
  // declared at the top level.
  for (const LoadedRecord& record : report.records)
    if (record.node && placed.insert(record.node).second) declare(record.node, "  ");

  // Dropped records.
  for (size_t i = 0; i < report.records.size(); ++i) {
    const LoadedRecord& record = report.records[i];
    if (record.node) continue;
    std::vector<std::string> lines{"record " + std::to_string(i) +
                                   (record.idKnown ? " (id " + std::to_string(record.id) + ")" : "")};
    if (!record.className.empty()) lines.push_back(record.className);
    for (const std::string& problem : record.problems) lines.push_back("dropped: " + problem);
    if (record.problems.empty()) lines.push_back("dropped");
    dot += "  dropped" + std::to_string(i) +
           " [label=" + Quoted(Joined(lines)) + ", style=\"dashed,filled\", color=red, fillcolor=mistyrose];\n";
  }

  // Links: from the linked node to the node whose slot links it. A graph's
  // "nodes" links are its cluster, except for nodes placed in another one.
  for (const LoadedRecord& record : report.records) {
    const Node* owner = record.node;
    if (!owner) continue;
    const bool isGraph = dynamic_cast<const Graph*>(owner) != nullptr;
    for (const Slot* slot : owner->GetSlots()) {
      // Recognised by the slot's address, not its name, so another slot that happened to be called
      // "nodes" would still get its edges.
      if (isGraph && slot == &static_cast<const Graph*>(owner)->nodes) continue;
      // An unlinked single slot can give a null pointer here, which the test on target below
      // drops.
      std::vector<Node*> linked = slot->IsMulti() ? slot->GetNodes() : std::vector<Node*>{slot->GetNode()};
      for (const Node* target : linked)
        if (target && ids.count(target))
          dot += "  " + ids.at(target) + " -> " + ids.at(owner) + " [label=" + Quoted(slot->GetName()) + "];\n";
    }
  }
  for (const auto& [member, graph] : alsoListed)
    dot += "  " + ids.at(member) + " -> " + ids.at(graph) + " [label=\"nodes\", style=dashed];\n";
  dot += "}\n";
  return dot;
}
