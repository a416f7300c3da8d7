// Parses a stub text into StubMetadata. Lines whose first token is ":" are
// metadata (":name", ":returns", ":param", ":global", ":input", ":output");
// every other line is kept as the function body. Problems are logged with
// their line number and parsing goes on; only a missing name fails it.
//
//   auto metadata = StubAnalyzer::FromText(text);  // nullptr without a name
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shaders/StubMetadata.h"
#include "shaders/Tokenizer.h"

class StubAnalyzer {
 public:
  // text is zero-terminated; the result belongs to the caller.
  static std::unique_ptr<StubMetadata> FromText(const char* text);

  void AnalyzeMetadataLine(const Shaders::Line& line);
  void AnalyzeName(const Shaders::Line& line);
  void AnalyzeReturns(const Shaders::Line& line);
  void AnalyzeParam(const Shaders::Line& line);
  void AnalyzeVariable(const Shaders::Line& line, std::vector<StubVariable>& list);
  void AnalyzeGlobal(const Shaders::Line& line);
  NodeType TokenToType(const Shaders::Token& token);

 private:
  int32_t currentLine = 0;
  bool hasName = false;
  std::string name;
  NodeType returnType = NodeType::Void;
  std::string source;
  std::vector<StubParam> params;
  std::vector<StubGlobal> globals;
  std::vector<StubVariable> inputs;
  std::vector<StubVariable> outputs;
};
