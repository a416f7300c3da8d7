/*
 * Flattens a graph of stubs into the text of one GLSL shader, with lists of the variables it
 * declares. The constructor does all the work: a depth-first walk orders the nodes, each node gets
 * generated names, declarations are gathered, and the sections are appended to text from top to
 * bottom. Stubs become functions called from main, and other nodes become uniforms. The node list
 * and name map are filled first, and the later steps rely on them. A step that cannot continue
 * throws BuildFailed, which ends the build inside the constructor.
 */
#include "shaders/ShaderBuilder.h"

#include <cstdio>
#include <cstring>

#include "base/Logger.h"
#include "graph/Slot.h"
#include "nodes/GlobalUniforms.h"
#include "shaders/StubNode.h"

namespace {

// Abandons a build; caught only by the constructor. The thrower has logged why.
struct BuildFailed {};

// Includes the terminator, so snprintf cuts a generated name at 254 characters.
constexpr size_t NameBufferSize = 255;

// The position in the list is the location: GBufferTargetC gives 2. Other names give -1 and are
// declared without a layout qualifier.
int32_t OutputLocation(const std::string& name) {
  static const char* const targets[] = {"GBufferTargetA", "GBufferTargetB", "GBufferTargetC", "GBufferTargetD"};
  for (int32_t i = 0; i < 4; ++i)
    if (name == targets[i]) return i;
  return -1;
}

bool IsStub(const Node* node) { return node->GetType() == NodeType::Stub; }

}  // namespace

// Moves the results out of a temporary builder. Only a null stub gives nullptr; after a failed
// build the caller still gets a ShaderSource, holding whatever had been gathered by then.
std::unique_ptr<ShaderSource> ShaderBuilder::FromStub(StubNode* stub, const std::string& prefix,
                                                      ShaderLanguage language) {
  if (!stub) {
    Log(Error, L"[ShaderBuilder::FromStub():6]: ", "stub is nullptr");
    return nullptr;
  }
  ShaderBuilder builder(stub, prefix, language);
  auto result = std::make_unique<ShaderSource>();
  result->inputs = std::move(builder.inputs);
  result->outputs = std::move(builder.outputs);
  result->uniforms = std::move(builder.uniforms);
  result->samplers = std::move(builder.samplers);
  result->text = std::move(builder.text);
  return result;
}

ShaderBuilder::ShaderBuilder(StubNode* stub, const std::string& prefix, ShaderLanguage language)
    : prefix(prefix) {
  const StubMetadata* metadata = stub->GetMetadata();
  if (!metadata) {
    Log(Error, L"[ShaderBuilder::ShaderBuilder():19]: ", "stub has no metadata.");
    return;
  }
  Log(Info, L"[ShaderBuilder::ShaderBuilder():23]: ", "Building shader source for '%s'...", metadata->name.c_str());
  try {
    // The order of these steps matters. Names need the finished node list, the collectors need
    // entries in the name map, and the header needs every declaration gathered.
    CollectDependencies(stub);
    AssignNames();
    // Stubs go first, so their globals precede the value uniforms in both lists.
    for (Node* node : nodeList)
      if (IsStub(node)) CollectStubMetadata(static_cast<StubNode*>(node));
    CollectValueUniforms();
    // GLSL wants the version directive ahead of all other code, so nothing may write to text
    // before this.
    GenerateVersion(language);
    GenerateSourceHeader();
    GenerateSourceFunctions();
    GenerateSourceMain();
  } catch (const BuildFailed&) {
    Log(Error, L"[ShaderBuilder::ShaderBuilder():39]: ", "Shader source creation failed");
  }
}

const char* ShaderBuilder::GetTypeString(NodeType type, bool multisample) {
  // The flag wins over the type, which is Texture for both kinds of sampler.
  if (multisample) return "sampler2DMS";
  switch (type) {
    case NodeType::Float:
      return "float";
    case NodeType::Vec2:
      return "vec2";
    case NodeType::Vec3:
      return "vec3";
    case NodeType::Vec4:
      return "vec4";
    case NodeType::UInt:
      return "uint";
    case NodeType::Matrix4:
      return "mat4";
    case NodeType::Texture:
      return "sampler2D";
    case NodeType::Void:
      return "void";
    default:
      Log(Error, L"[ShaderBuilder::GetTypeString():302]: ", "Unhandled type: %d", static_cast<int>(type));
      return "UNKNOWN_TYPE";
  }
}

// Lists a node after all its inputs. If stub A reads stub B and B reads texture T, the list
// becomes T, B, A, so main can call B before A needs its result. Nodes that are not stubs have no
// inputs to follow here and end the recursion.
void ShaderBuilder::CollectDependencies(Node* node) {
  // Entered before the inputs are walked, so a cycle of stubs ends here.
  namesByNode.emplace(node, NodeNames());
  if (IsStub(node)) {
    auto* stub = static_cast<StubNode*>(node);
    if (const StubMetadata* metadata = stub->GetMetadata()) {
      for (const StubParam& param : metadata->params) {
        Slot* slot = stub->GetParamSlot(&param);
        Node* input = slot ? slot->GetNode() : nullptr;
        // Every parameter must be connected; a single open slot abandons the whole build.
        if (!input) {
          Log(Warning, L"[ShaderBuilder::CollectDependencies():99]: ", "Incomplete shader graph.");
          throw BuildFailed();
        }
        // The name map doubles as the set of visited nodes. A node feeding several parameters is
        // listed once, so its function or uniform is also written once.
        if (!namesByNode.count(input)) CollectDependencies(input);
      }
    }
  }
  nodeList.push_back(node);
}

// Stubs and uniforms are numbered separately in list order. For T, B, A with the prefix "p", T
// becomes p_uniform_1, B gets _func_1 and _var_1, and A gets _func_2 and _var_2. The prefix goes
// on uniforms only.
void ShaderBuilder::AssignNames() {
  int functionCount = 0;
  int uniformCount = 0;
  char buffer[NameBufferSize];
  for (Node* node : nodeList) {
    NodeNames& names = NamesOf(node);
    if (IsStub(node)) {
      ++functionCount;
      std::snprintf(buffer, sizeof buffer, "_func_%d", functionCount);
      names.functionName = buffer;
      std::snprintf(buffer, sizeof buffer, "_var_%d", functionCount);
      names.variableName = buffer;
    } else {
      ++uniformCount;
      std::snprintf(buffer, sizeof buffer, "%s_uniform_%d", prefix.c_str(), uniformCount);
      names.variableName = buffer;
    }
  }
}

void ShaderBuilder::CollectStubMetadata(StubNode* stub) {
  const StubMetadata* metadata = stub->GetMetadata();
  if (!metadata) {
    Log(Error, L"[ShaderBuilder::CollectStubMetadata():52]: ", "Can't build shader source.");
    throw BuildFailed();
  }
  // Kept with the names because both the function header and the call in main need it.
  NamesOf(stub).returnType = metadata->returnType;
  for (const StubGlobal& global : metadata->globals) {
    if (HasGlobal(global.name)) continue;  // GLSL rejects a second declaration
    // A global has no source node and carries its table index; uniforms made from nodes carry the
    // node and NotAGlobal instead.
    auto uniform = std::make_unique<ShaderUniform>(
        ShaderUniform{global.type, global.name, nullptr, global.globalIndex, global.multisample});
    (global.type == NodeType::Texture ? samplers : uniforms).push_back(std::move(uniform));
  }
  // Stubs may share an input by name; the first one met sets its type and later ones are ignored.
  for (const StubVariable& input : metadata->inputs)
    if (!inputsByName.count(input.name))
      inputsByName.emplace(input.name, std::make_unique<ShaderVariable>(ShaderVariable{input.type, input.name, -1}));
  for (const StubVariable& output : metadata->outputs)
    outputs.push_back(
        std::make_unique<ShaderVariable>(ShaderVariable{output.type, output.name, OutputLocation(output.name)}));
}

// Turns each remaining node into a uniform under its generated name. The stored node pointer ties
// the uniform to the node it came from.
void ShaderBuilder::CollectValueUniforms() {
  for (Node* node : nodeList) {
    if (IsStub(node)) continue;
    auto uniform = std::make_unique<ShaderUniform>(
        ShaderUniform{node->GetType(), NamesOf(node).variableName, node, NotAGlobal, false});
    (node->GetType() == NodeType::Texture ? samplers : uniforms).push_back(std::move(uniform));
  }
}

// ES has no default float precision in fragment shaders, and samplers
// default to lowp, which may clamp the half-float targets' bright values.
void ShaderBuilder::GenerateVersion(ShaderLanguage language) {
  if (language == ShaderLanguage::Glsl450) {
    WriteLine("#version 450 core");
    return;
  }
  WriteLine("#version 300 es");
  WriteLine("precision highp float;");
  WriteLine("precision highp int;");
  WriteLine("precision highp sampler2D;");
}

// Writes the declarations that the function bodies refer to, so it must run before them.
void ShaderBuilder::GenerateSourceHeader() {
  for (auto& entry : inputsByName) {
    ShaderVariable& input = *entry.second;
    WriteLine(std::string("in ") + GetTypeString(input.type, false) + " " + input.name + ";");
    // Only the pointer moves, so the input reference stays valid. The map is left with empty
    // pointers and cleared after the loop.
    inputs.push_back(std::move(entry.second));
  }
  inputsByName.clear();
  for (const auto& output : outputs) {
    std::string line;
    if (output->location >= 0) line = "layout (location = " + std::to_string(output->location) + ") ";
    WriteLine(line + "out " + GetTypeString(output->type, false) + " " + output->name + ";");
  }
  for (const auto& uniform : uniforms)
    WriteLine(std::string("uniform ") + GetTypeString(uniform->type, false) + " " + uniform->name + ";");
  for (const auto& sampler : samplers)
    WriteLine(std::string("uniform ") + GetTypeString(sampler->type, sampler->multisample) + " " + sampler->name + ";");
}

// Pastes each stub's source between macros that adapt it to this shader. The source writes SHADER
// where its signature belongs, which expands to something like "float _func_1(vec2 uv)".
void ShaderBuilder::GenerateSourceFunctions() {
  for (Node* node : nodeList) {
    if (!IsStub(node)) continue;
    auto* stub = static_cast<StubNode*>(node);
    const StubMetadata& metadata = *stub->GetMetadata();
    const NodeNames& names = NamesOf(stub);
    WriteLine("");
    for (const StubParam& param : metadata.params) {
      if (param.type != NodeType::Texture) continue;
      Slot* slot = stub->GetParamSlot(&param);
      if (!slot || !slot->GetNode()) {
        Log(Error, L"[ShaderBuilder::GenerateSourceFunctions():202]: ", "Sampler not connected");
        throw BuildFailed();
      }
      // Texture parameters are not passed as arguments. Inside this stub's source the parameter
      // name stands for the sampler uniform connected to it.
      WriteLine("#define " + *param.name + " " + NamesOf(slot->GetNode()).variableName);
    }
    std::string header = std::string("#define SHADER ") + GetTypeString(names.returnType, false) + " " +
                         names.functionName + "(";
    // Empty before the first argument only, so skipped textures leave no stray comma.
    const char* separator = "";
    for (const StubParam& param : metadata.params) {
      if (param.type == NodeType::Texture) continue;
      header += separator;
      header += GetTypeString(param.type, false);
      header += " " + *param.name;
      separator = ", ";
    }
    WriteLine(header + ")");
    // The source is added without a line break, so it has to end with one itself: a directive such
    // as #undef must start its own line.
    text += metadata.source;
    WriteLine("#undef SHADER");
    // Frees the names again, so the next stub can define the same parameter name for another
    // sampler.
    for (const StubParam& param : metadata.params)
      if (param.type == NodeType::Texture) WriteLine("#undef " + *param.name);
  }
}

// Writes one call per stub in list order, such as "float _var_2 = _func_2(_var_1, p_uniform_1);".
// Inputs come earlier in the list, so each variable is declared before it is used.
void ShaderBuilder::GenerateSourceMain() {
  WriteLine("");
  WriteLine("void main() {");
  for (Node* node : nodeList) {
    if (!IsStub(node)) continue;
    auto* stub = static_cast<StubNode*>(node);
    const NodeNames& names = NamesOf(stub);
    std::string line = "  ";
    // A void stub has no result to store, so its call stands alone.
    if (names.returnType != NodeType::Void)
      line += std::string(GetTypeString(names.returnType, false)) + " " + names.variableName + " = ";
    line += names.functionName + "(";
    const char* separator = "";
    for (const StubParam& param : stub->GetMetadata()->params) {
      // Must skip the same parameters as the function header, or the arguments would not match the
      // signature.
      if (param.type == NodeType::Texture) continue;
      Slot* slot = stub->GetParamSlot(&param);
      if (!slot || !slot->GetNode()) {
        Log(Error, L"[ShaderBuilder::GenerateSourceMain():262]: ", "Parameter not connected");
        throw BuildFailed();
      }
      line += separator;
      line += NamesOf(slot->GetNode()).variableName;
      separator = ", ";
    }
    WriteLine(line + ");");
  }
  WriteLine("}");
}

// Throws for a node that was never collected instead of adding an empty entry as operator[] would.
// The map does not grow after the dependency walk, so the references handed out stay valid.
ShaderBuilder::NodeNames& ShaderBuilder::NamesOf(const Node* node) {
  auto found = namesByNode.find(node);
  if (found == namesByNode.end()) throw BuildFailed();
  return found->second;
}

// Searches both lists, since a global may be a sampler, and compares only with other globals.
bool ShaderBuilder::HasGlobal(const std::string& name) const {
  for (const auto& list : {&uniforms, &samplers})
    for (const auto& uniform : *list)
      if (uniform->globalIndex != NotAGlobal && uniform->name == name) return true;
  return false;
}

void ShaderBuilder::WriteLine(const std::string& line) {
  text += line;
  text += '\n';
}
