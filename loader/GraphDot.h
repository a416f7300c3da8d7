// A loaded document as a Graphviz DOT text (--graph): every node the loader
// made, labelled with its name and class (and its value, for stored values);
// every link from a linked node to the slot that links it, named by the slot;
// each graph as a cluster holding the nodes it lists (a node listed by
// another graph as well gets a dashed "nodes" edge to that one); passes and
// stubs drawn apart; records the loader dropped as red dashed boxes, and
// nodes with a problem outlined red, each with its reason.
//
// Names are escaped for DOT and its labels: quotes, backslashes and line
// ends, "&", and every non-ASCII character as a numeric entity (bytes that
// are not UTF-8 as U+FFFD), so any name lays out.
#pragma once

#include <string>
#include <unordered_map>

#include "graph/Document.h"
#include "loader/LoadReport.h"

// failures: what went wrong building a node after loading (a pass whose
// shaders do not build), by node. title names the graph (the file). The
// document (none when the text held no "Document" record) orders the clusters.
std::string DocumentToDot(const Document* document, const LoadReport& report,
                          const std::unordered_map<const Node*, std::string>& failures, const std::string& title);
// text for inside a DOT double-quoted label, as described above.
std::string DotEscaped(const std::string& text);
