// Every location prefix the player can write, read from the sources: log
// readers match the fixed ones exactly and parse all of them with one rule,
// "[" + qualified function name + "():" + line + "]: ".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The fixed prefixes of the messages log readers know, as written.
const char* const FixedPrefixes[] = {
    "[WinMain():83]: ",
    "[WinMain():86]: ",
    "[System::ReadFile():9]: ",
    "[System::ReadFile():22]: ",
    "[System::ReadFile():27]: ",
    "[System::ReadFilesInFolder():41]: ",
    "[Slot::Disconnect():72]: ",
    "[JSONDeserializer::JSONDeserializer():13]: ",
    "[JSONDeserializer::JSONDeserializer():18]: ",
    "[JSONDeserializer::JSONDeserializer():23]: ",
    "[JSONDeserializer::ConnectSlots():119]: ",
    "[JSONDeserializer::DeserializeTextureNode():172]: ",
    "[Shaders::GetNextQuote():63]: ",
    "[StubAnalyzer::FromText():7]: ",
    "[StubAnalyzer::FromText():8]: ",
    "[StubAnalyzer::AnalyzeMetadataLine():37]: ",
    "[StubAnalyzer::AnalyzeMetadataLine():62]: ",
    "[StubAnalyzer::AnalyzeName():69]: ",
    "[StubAnalyzer::AnalyzeReturns():79]: ",
    "[StubAnalyzer::AnalyzeParam():89]: ",
    "[StubAnalyzer::AnalyzeVariable():102]: ",
    "[StubAnalyzer::AnalyzeGlobal():115]: ",
    "[StubAnalyzer::AnalyzeGlobal():124]: ",
    "[StubAnalyzer::AnalyzeGlobal():132]: ",
    "[StubAnalyzer::TokenToType():157]: ",
    "[ShaderBuilder::ShaderBuilder():19]: ",
    "[ShaderBuilder::ShaderBuilder():23]: ",
    "[ShaderBuilder::ShaderBuilder():39]: ",
    "[ShaderBuilder::CollectStubMetadata():52]: ",
    "[ShaderBuilder::CollectDependencies():99]: ",
    "[ShaderBuilder::FromStub():6]: ",
    "[ShaderBuilder::GenerateSourceFunctions():202]: ",
    "[ShaderBuilder::GenerateSourceMain():262]: ",
    "[ShaderBuilder::GetTypeString():302]: ",
    "[Pass::Operate():79]: ",
    "[Pass::Operate():116]: ",
    "[DrawingOpenGL::DrawingOpenGL():42]: ",
    "[DrawingOpenGL::DrawingOpenGL():50]: ",
    "[DrawingOpenGL::DrawingOpenGL():51]: ",
    "[DrawingOpenGL::DrawingOpenGL():54]: ",
    "[DrawingOpenGL::CreateShaderFromSource():127]: ",
    "[DrawingOpenGL::CreateShaderFromSource():128]: ",
    "[DrawingOpenGL::CreateShaderFromSource():133]: ",
    "[DrawingOpenGL::CreateShaderFromSource():134]: ",
    "[DrawingOpenGL::CreateShaderFromSource():150]: ",
    "[DrawingOpenGL::CreateShaderFromSource():152]: ",
    "[DrawingOpenGL::CreateShaderFromSource():248]: ",
    "[DrawingOpenGL::CreateAttributeMapper():383]: ",
    "[DrawingOpenGL::CreateAttributeMapper():395]: ",
    "[DrawingOpenGL::EnableVertexAttribute():733]: ",
    "[CompileAndAttachShader():109]: ",
};

// What one scan collects, keyed by text. Since emplace leaves an existing entry alone, a prefix
// written in several places keeps the place the scan met first, and failure messages show that
// one.
struct Prefixes {
  std::map<std::string, std::string> literals;  // prefix -> first file:line
  std::map<std::string, std::string> named;     // LOG_LOCATION's function -> first file:line
};

// The wide literals that look like a prefix, and the LOG_LOCATION names, of
// every engine, driver and platform source.
Prefixes ScanSources() {
  // Group 1 is the text between the quotes, including the final space. The closing quote must
  // follow that space, so a literal with message text after its prefix is not collected. The raw
  // string needs the delimiter re because the pattern itself contains )" and would otherwise end
  // there.
  const std::regex literal(R"re(L"(\[[^"]*\]: )")re");
  // Needs a quoted name directly inside the parentheses, so a macro definition with a bare
  // parameter is passed over.
  const std::regex named(R"re(LOG_LOCATION\("([^"]*)"\))re");
  Prefixes found;
  for (const char* folder : {"base", "graph", "nodes", "shaders", "drawing", "render", "loader", "driver", "platform"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(DEMO_SOURCE_DIR) + "/" + folder)) {
      const std::string extension = entry.path().extension().string();
      if (extension != ".cpp" && extension != ".h") continue;
      std::ifstream file(entry.path());
      std::string line;
      // Counts from 1, as editors do. Each line is searched by itself, so a prefix split over two
      // lines would not be found.
      for (int number = 1; std::getline(file, line); ++number) {
        const std::string where = entry.path().filename().string() + ":" + std::to_string(number);
        // The default-constructed iterator marks the end; the loop takes each match on the line,
        // not just the first.
        for (std::sregex_iterator match(line.begin(), line.end(), literal), end; match != end; ++match)
          found.literals.emplace((*match)[1], where);
        for (std::sregex_iterator match(line.begin(), line.end(), named), end; match != end; ++match)
          found.named.emplace((*match)[1], where);
      }
    }
  }
  return found;
}

}  // namespace

TEST(LogLocation, EveryPrefixHasTheOneFormAndTheFixedOnesAreAllThere) {
  const Prefixes found = ScanSources();
  // Without these two checks, a scan that found nothing would let the form loops pass without
  // testing anything.
  ASSERT_FALSE(found.literals.empty());
  ASSERT_FALSE(found.named.empty());

  // regex_match requires the whole prefix to fit. In "[Slot::Disconnect():72]: " the repeated
  // group takes Slot::, in "[WinMain():83]: " it takes nothing. The ~? admits destructors, and the
  // line number may not start with 0.
  const std::regex form(R"(\[([A-Za-z_]\w*::)*~?[A-Za-z_]\w*\(\):[1-9]\d*\]: )");
  for (const auto& [prefix, where] : found.literals)
    EXPECT_TRUE(std::regex_match(prefix, form)) << where << ": " << prefix;
  // The name part of the form alone, since the argument of LOG_LOCATION holds neither the
  // parentheses nor a line number.
  const std::regex function(R"(([A-Za-z_]\w*::)*~?[A-Za-z_]\w*)");
  for (const auto& [name, where] : found.named) EXPECT_TRUE(std::regex_match(name, function)) << where << ": " << name;

  // Checked one way only: the sources may hold further prefixes. The number is part of the key, so
  // "[WinMain():84]: " in place of "[WinMain():83]: " would have the right form and still fail
  // here.
  for (const char* prefix : FixedPrefixes) EXPECT_TRUE(found.literals.count(prefix)) << "missing: " << prefix;
}
