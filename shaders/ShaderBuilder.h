// Generates the text of one shader stage from a graph of stub nodes, in
// GLSL 4.50 or GLSL ES 3.00 (the language the drawing object takes): the same
// body after a version line, and for ES default precisions. Starting at one stub node it collects every node feeding it through
// parameter slots (dependencies first), names them ("_func_%d"/"_var_%d" for
// stubs, "<prefix>_uniform_%d" for value nodes), declares inputs, outputs,
// uniforms and samplers, wraps each stub's body in its SHADER define and
// calls the stub functions from main in dependency order.
//
//   std::unique_ptr<ShaderSource> vertex =
//       ShaderBuilder::FromStub(stub, "vertex", gDrawing->GetShaderLanguage());
//
// A broken graph is logged and still yields a result whose text is cut where
// the build stopped (it will not compile). Two stubs of one stage declaring
// the same global get one declaration, the first one, since GLSL rejects a
// redeclaration.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/ShaderLanguage.h"
#include "shaders/ShaderSource.h"

class StubNode;

class ShaderBuilder {
 public:
  // nullptr (logged) when no stub is given.
  static std::unique_ptr<ShaderSource> FromStub(StubNode* stub, const std::string& prefix,
                                                 ShaderLanguage language = ShaderLanguage::Glsl450);

  ShaderBuilder(StubNode* stub, const std::string& prefix, ShaderLanguage language = ShaderLanguage::Glsl450);

  static const char* GetTypeString(NodeType type, bool multisample);

 private:
  struct NodeNames {
    std::string variableName;
    std::string functionName;
    NodeType returnType = NodeType::Void;  // stubs only
  };

  void CollectDependencies(Node* node);
  void AssignNames();
  void CollectStubMetadata(StubNode* stub);
  void CollectValueUniforms();
  void GenerateVersion(ShaderLanguage language);
  void GenerateSourceHeader();
  void GenerateSourceFunctions();
  void GenerateSourceMain();

  NodeNames& NamesOf(const Node* node);
  bool HasGlobal(const std::string& name) const;
  void WriteLine(const std::string& line);

  std::string prefix;
  std::vector<Node*> nodeList;
  std::unordered_map<const Node*, NodeNames> namesByNode;
  std::string text;
  std::map<std::string, std::unique_ptr<ShaderVariable>> inputsByName;
  std::vector<std::unique_ptr<ShaderVariable>> inputs;
  std::vector<std::unique_ptr<ShaderVariable>> outputs;
  std::vector<std::unique_ptr<ShaderUniform>> uniforms;
  std::vector<std::unique_ptr<ShaderUniform>> samplers;
};
