// What the loader made of each record of a document, for tools that show a
// document as it was written (--graph): the class asked for, the node made
// (none when the record was dropped) and the loader's messages about it.
// Filled only when the caller hands LoadDocument one; the nodes belong to
// the document as usual.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Node;

struct LoadedRecord {
  int32_t id = 0;
  bool idKnown = false;
  std::string className;  // as written; empty when missing or not a string
  Node* node = nullptr;    // none: the record was dropped
  std::vector<std::string> problems;  // the loader's messages, in order
};

struct LoadReport {
  std::vector<LoadedRecord> records;  // one per element of "nodes", in order
  std::vector<std::string> problems;  // about the whole text
};
