/*
 * Turns the token lines of a stub text into one StubMetadata, using a short-lived analyzer whose
 * members collect the results until FromText moves them out. AnalyzeMetadataLine picks a handler
 * by the second token, while body lines are copied without being parsed. The handlers' messages
 * take their line number from currentLine, so it has to be set before a line is handled. A handler
 * that rejects its line stores nothing, and the rest of the text still counts.
 */
#include "shaders/StubAnalyzer.h"

#include "base/Logger.h"
#include "nodes/GlobalUniforms.h"

using Shaders::Line;
using Shaders::Token;
using Shaders::TokenType;

std::unique_ptr<StubMetadata> StubAnalyzer::FromText(const char* text) {
  StubAnalyzer analyzer;
  // The temporary Lines lives until the loop ends, which keeps the token spans valid. Whatever is
  // kept beyond it is copied out of the text.
  for (const Line& line : Shaders::SplitLines(text)) {
    analyzer.currentLine = line.lineNumber;
    if (line.tokens[0].type == TokenType::Colon) {
      analyzer.AnalyzeMetadataLine(line);
    } else {
      // Blank lines never become a Line, so they are missing from the body and its line numbers
      // can be lower than those of the stub text.
      analyzer.source.append(line.text.text, size_t(line.text.length));
      analyzer.source += '\n';
    }
  }
  if (!analyzer.hasName) {
    Log(Error, L"[StubAnalyzer::FromText():7]: ", "Shader stub has no name.");
    Log(Warning, L"[StubAnalyzer::FromText():8]: ", "source:\n%s", text);
    return nullptr;
  }
  auto metadata = std::make_unique<StubMetadata>();
  metadata->name = std::move(analyzer.name);
  metadata->returnType = analyzer.returnType;
  metadata->source = std::move(analyzer.source);
  metadata->params = std::move(analyzer.params);
  metadata->globals = std::move(analyzer.globals);
  metadata->inputs = std::move(analyzer.inputs);
  metadata->outputs = std::move(analyzer.outputs);
  return metadata;
}

void StubAnalyzer::AnalyzeMetadataLine(const Line& line) {
  if (line.tokens.size() < 2) {
    Log(Error, L"[StubAnalyzer::AnalyzeMetadataLine():37]: ", "line %d: Line empty.", currentLine);
    return;
  }
  switch (line.tokens[1].type) {
    case TokenType::Name:
      AnalyzeName(line);
      break;
    case TokenType::Returns:
      AnalyzeReturns(line);
      break;
    case TokenType::Input:
      AnalyzeVariable(line, inputs);
      break;
    case TokenType::Output:
      AnalyzeVariable(line, outputs);
      break;
    case TokenType::Param:
      AnalyzeParam(line);
      break;
    case TokenType::Global:
      AnalyzeGlobal(line);
      break;
    default:
      Log(Error, L"[StubAnalyzer::AnalyzeMetadataLine():62]: ", "line %d: unknown metadata type '%s'.",
          currentLine, line.tokens[1].Value().c_str());
      break;
  }
}

void StubAnalyzer::AnalyzeName(const Line& line) {
  // Exactly colon, keyword and quoted string. A trailing comment is a token too, so `:name "glow"
  // // x` has four and is rejected.
  if (line.tokens.size() != 3 || line.tokens[2].type != TokenType::String) {
    Log(Error, L"[StubAnalyzer::AnalyzeName():69]: ", "line %d: Wrong syntax, use ':name \"<name>\"'",
        currentLine);
    return;
  }
  name = line.tokens[2].Value();
  hasName = true;
}

void StubAnalyzer::AnalyzeReturns(const Line& line) {
  if (line.tokens.size() != 3) {
    Log(Error, L"[StubAnalyzer::AnalyzeReturns():79]: ",
        "line %d: Wrong syntax, use ':returns [void|float|vec2|vec3|vec4]'", currentLine);
    return;
  }
  returnType = TokenToType(line.tokens[2]);
}

void StubAnalyzer::AnalyzeParam(const Line& line) {
  // Tokens after the fourth are ignored: `:param float size min 0` gives the same parameter as
  // `:param float size`.
  if (line.tokens.size() < 4) {
    Log(Error, L"[StubAnalyzer::AnalyzeParam():89]: ", "line %d: Wrong syntax, use ':param <type> <name>'",
        currentLine);
    return;
  }
  // An unknown type is still added, as Void. StubNode then holds a null slot at that index, so its
  // slots stay in step with the parameters.
  params.push_back(StubParam{TokenToType(line.tokens[2]), MakeSlotName(line.tokens[3].Value())});
}

void StubAnalyzer::AnalyzeVariable(const Line& line, std::vector<StubVariable>& list) {
  if (line.tokens.size() < 4) {
    Log(Error, L"[StubAnalyzer::AnalyzeVariable():102]: ", "line %d: Wrong syntax", currentLine);
    return;
  }
  list.push_back(StubVariable{TokenToType(line.tokens[2]), line.tokens[3].Value()});
}

void StubAnalyzer::AnalyzeGlobal(const Line& line) {
  if (line.tokens.size() < 4) {
    Log(Error, L"[StubAnalyzer::AnalyzeGlobal():115]: ", "line %d: Wrong syntax", currentLine);
    return;
  }
  const Token& typeToken = line.tokens[2];
  const Token& nameToken = line.tokens[3];
  // The raw text, so a quoted name is not a global.
  int32_t index = FindGlobalUniform(std::string_view(nameToken.text, size_t(nameToken.length)));
  // A negative index must be turned away before it selects a row of GlobalUniformTable.
  if (index < 0) {
    Log(Error, L"[StubAnalyzer::AnalyzeGlobal():124]: ", "line %d: Unrecognized global uniform '%s'.",
        currentLine, nameToken.Value().c_str());
    return;
  }
  NodeType type = TokenToType(typeToken);
  if (type != GlobalUniformTable[index].type) {
    Log(Error, L"[StubAnalyzer::AnalyzeGlobal():132]: ", "line %d: wrong type for global uniform '%s'.",
        currentLine, nameToken.Value().c_str());
    return;
  }
  // sampler2D and sampler2DMS both became Texture, so the type check above cannot tell them apart;
  // only the token still shows which one was written.
  globals.push_back(StubGlobal{type, nameToken.Value(), index, typeToken.type == TokenType::Sampler2DMS});
}

NodeType StubAnalyzer::TokenToType(const Token& token) {
  switch (token.type) {
    case TokenType::Float:
      return NodeType::Float;
    case TokenType::Vec2:
      return NodeType::Vec2;
    case TokenType::Vec3:
      return NodeType::Vec3;
    case TokenType::Vec4:
      return NodeType::Vec4;
    case TokenType::Mat4:
      return NodeType::Matrix4;
    case TokenType::Sampler2D:
    case TokenType::Sampler2DMS:
      return NodeType::Texture;
    case TokenType::Void:
      return NodeType::Void;
    // Callers cannot tell this Void from a written `void`; only the log shows the difference.
    default:
      Log(Error, L"[StubAnalyzer::TokenToType():157]: ", "line %d: Wrong type '%s'", currentLine,
          token.Value().c_str());
      return NodeType::Void;
  }
}
