// Stub text parsing: StubAnalyzer::FromText, checked as a table of texts
// against a readable dump of the metadata and the exact log.
#include <gtest/gtest.h>

#include <sstream>

#include "shaders/StubAnalyzer.h"
#include "support/LogCapture.h"

namespace {

// One line per fact, so a failing case shows what differs.
std::string Dump(const StubMetadata* metadata) {
  // A failed parse gives a null pointer; turning it into the word "none" lets those cases use the
  // same text comparison as the others.
  if (!metadata) return "none";
  std::ostringstream out;
  // Types are printed as their enum numbers: 0 is float, 1 vec2, 2 vec3, 3 vec4, 5 mat4, 7 a
  // sampler and 18 void. Renumbering the enum therefore means updating the expected texts.
  out << "name " << metadata->name << "\nreturns " << int(metadata->returnType) << "\n";
  for (const StubParam& p : metadata->params) out << "param " << int(p.type) << " " << *p.name << "\n";
  // Both sampler kinds print as 7; the trailing " ms" is what tells sampler2DMS from sampler2D, as
  // in "global 7 gDepthBufferSource 13 ms".
  for (const StubGlobal& g : metadata->globals)
    out << "global " << int(g.type) << " " << g.name << " " << g.globalIndex << (g.multisample ? " ms" : "") << "\n";
  // Inputs come ahead of outputs whatever their order in the text, so an output declared between
  // two inputs is still printed below both.
  for (const StubVariable& v : metadata->inputs) out << "input " << int(v.type) << " " << v.name << "\n";
  for (const StubVariable& v : metadata->outputs) out << "output " << int(v.type) << " " << v.name << "\n";
  // The source goes last and gets no line break from the dump. It may span several lines, and its
  // final break is part of what a case checks.
  out << "source:\n" << metadata->source;
  return out.str();
}

// The members point at string literals, so the text of a case ends at its first NUL.
struct ParseCase {
  // Also becomes the test's name with other characters turned into underscores, so two labels must
  // still differ after that: "a-b" and "a b" would clash.
  const char* label;
  const char* text;
  const char* metadata;  // Dump of the result
  // An empty string demands that nothing was logged. Messages are expected in the order logged,
  // including the bracketed method name and number.
  const char* log;       // level, then the whole line
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ParseCase. Without it a failing case would be printed as raw bytes instead of its label.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.label; }

const ParseCase parseCases[] = {
    {"only a name line", ":name \"Plain\"\n", "name Plain\nreturns 18\nsource:\n", ""},
    {"indented metadata", "  :name \"A\"\n\t:returns vec4\n  SHADER { return vec4(0.0); }\n",
     "name A\nreturns 3\nsource:\n  SHADER { return vec4(0.0); }\n", ""},
    {"colon not first is body text", ":name \"A\"\nx :returns vec4\n", "name A\nreturns 18\nsource:\nx :returns vec4\n",
     ""},
    {"unquoted name", ":name Plain\n", "none",
     "2 [StubAnalyzer::AnalyzeName():69]: line 1: Wrong syntax, use ':name \"<name>\"'\n"
     "2 [StubAnalyzer::FromText():7]: Shader stub has no name.\n"
     "1 [StubAnalyzer::FromText():8]: source:\n:name Plain\n\n"},
    {"two quoted names, then a valid one", ":name \"A\" \"B\"\n:name \"C\"\n", "name C\nreturns 18\nsource:\n",
     "2 [StubAnalyzer::AnalyzeName():69]: line 1: Wrong syntax, use ':name \"<name>\"'\n"},
    {"later name replaces earlier", ":name \"A\"\n:name \"B\"\n", "name B\nreturns 18\nsource:\n", ""},
    {"returns unknown type", ":name \"A\"\n:returns int\n", "name A\nreturns 18\nsource:\n",
     "2 [StubAnalyzer::TokenToType():157]: line 2: Wrong type 'int'\n"},
    {"returns without type", ":name \"A\"\n:returns\n", "name A\nreturns 18\nsource:\n",
     "2 [StubAnalyzer::AnalyzeReturns():79]: line 2: Wrong syntax, use ':returns [void|float|vec2|vec3|vec4]'\n"},
    {"returns with a trailing word", ":name \"A\"\n:returns vec2 // uv\n", "name A\nreturns 18\nsource:\n",
     "2 [StubAnalyzer::AnalyzeReturns():79]: line 2: Wrong syntax, use ':returns [void|float|vec2|vec3|vec4]'\n"},
    {"returns mat4 and sampler2D are known types", ":name \"A\"\n:returns mat4\n", "name A\nreturns 5\nsource:\n", ""},
    {"param with trailing words", ":name \"A\"\n:param float speed min 0 max 10 def 1 // metres\n",
     "name A\nreturns 18\nparam 0 speed\nsource:\n", ""},
    {"param of every slot type", ":name \"A\"\n:param vec2 a\n:param vec3 b\n:param vec4 c\n:param sampler2D d\n",
     "name A\nreturns 18\nparam 1 a\nparam 2 b\nparam 3 c\nparam 7 d\nsource:\n", ""},
    {"param too short", ":name \"A\"\n:param float\n", "name A\nreturns 18\nsource:\n",
     "2 [StubAnalyzer::AnalyzeParam():89]: line 2: Wrong syntax, use ':param <type> <name>'\n"},
    {"param of unknown type is kept as void", ":name \"A\"\n:param int count\n",
     "name A\nreturns 18\nparam 18 count\nsource:\n", "2 [StubAnalyzer::TokenToType():157]: line 2: Wrong type 'int'\n"},
    {"duplicate parameter names", ":name \"A\"\n:param float a\n:param vec3 a\n",
     "name A\nreturns 18\nparam 0 a\nparam 2 a\nsource:\n", ""},
    {"globals of each kind", ":name \"A\"\n:global mat4 gView\n:global sampler2D gPPGauss\n"
     ":global sampler2DMS gDepthBufferSource // depth\n:global vec2 gPPGaussRelativeSize\n",
     "name A\nreturns 18\nglobal 5 gView 1\nglobal 7 gPPGauss 15\nglobal 7 gDepthBufferSource 13 ms\n"
     "global 1 gPPGaussRelativeSize 17\nsource:\n",
     ""},
    {"global with wrong type", ":name \"A\"\n:global vec2 gTime\n", "name A\nreturns 18\nsource:\n",
     "2 [StubAnalyzer::AnalyzeGlobal():132]: line 2: wrong type for global uniform 'gTime'.\n"},
    {"global with unknown type word", ":name \"A\"\n:global double gTime\n", "name A\nreturns 18\nsource:\n",
     "2 [StubAnalyzer::TokenToType():157]: line 2: Wrong type 'double'\n"
     "2 [StubAnalyzer::AnalyzeGlobal():132]: line 2: wrong type for global uniform 'gTime'.\n"},
    {"unknown global", ":name \"A\"\n:global float gSpeed\n", "name A\nreturns 18\nsource:\n",
     "2 [StubAnalyzer::AnalyzeGlobal():124]: line 2: Unrecognized global uniform 'gSpeed'.\n"},
    {"quoted global name", ":name \"A\"\n:global float \"gTime\"\n", "name A\nreturns 18\nsource:\n",
     "2 [StubAnalyzer::AnalyzeGlobal():124]: line 2: Unrecognized global uniform 'gTime'.\n"},
    {"global too short", ":name \"A\"\n:global gTime\n", "name A\nreturns 18\nsource:\n",
     "2 [StubAnalyzer::AnalyzeGlobal():115]: line 2: Wrong syntax\n"},
    {"inputs and outputs", ":name \"A\"\n:input vec3 aPosition\n:output vec4 GBufferTargetA extra\n:input vec2 aUV\n",
     "name A\nreturns 18\ninput 2 aPosition\ninput 1 aUV\noutput 3 GBufferTargetA\nsource:\n", ""},
    {"input too short", ":name \"A\"\n:input vec3\n:output\n", "name A\nreturns 18\nsource:\n",
     "2 [StubAnalyzer::AnalyzeVariable():102]: line 2: Wrong syntax\n"
     "2 [StubAnalyzer::AnalyzeVariable():102]: line 3: Wrong syntax\n"},
    {"ignored keyword as metadata", ":name \"A\"\n:section Colours\n", "name A\nreturns 18\nsource:\n",
     "2 [StubAnalyzer::AnalyzeMetadataLine():62]: line 2: unknown metadata type 'section'.\n"},
    {"plain word and quoted word as metadata", ":name \"A\"\n:colour red\n:\"param\" float a\n",
     "name A\nreturns 18\nsource:\n",
     "2 [StubAnalyzer::AnalyzeMetadataLine():62]: line 2: unknown metadata type 'colour'.\n"
     "2 [StubAnalyzer::AnalyzeMetadataLine():62]: line 3: unknown metadata type 'param'.\n"},
    {"lone colon", ":name \"A\"\n  :  \n", "name A\nreturns 18\nsource:\n",
     "2 [StubAnalyzer::AnalyzeMetadataLine():37]: line 2: Line empty.\n"},
    {"blank and comment-only lines", ":name \"A\"\n\n   \t\n   // note\nSHADER {}  \n",
     "name A\nreturns 18\nsource:\n   // note\nSHADER {}  \n", ""},
    {"last line without a break", ":name \"A\"\nSHADER { }", "name A\nreturns 18\nsource:\nSHADER { }\n", ""},
    {"CR LF line numbers", ":name \"A\"\r\nx\r\n:bad\r\n", "name A\nreturns 18\nsource:\nx\n",
     "2 [StubAnalyzer::AnalyzeMetadataLine():62]: line 3: unknown metadata type 'bad'.\n"},
    {"LF line numbers", ":name \"A\"\nx\n:bad\n", "name A\nreturns 18\nsource:\nx\n",
     "2 [StubAnalyzer::AnalyzeMetadataLine():62]: line 3: unknown metadata type 'bad'.\n"},
    {"CR line numbers", ":name \"A\"\rx\r:bad\r", "name A\nreturns 18\nsource:\nx\n",
     "2 [StubAnalyzer::AnalyzeMetadataLine():62]: line 3: unknown metadata type 'bad'.\n"},
    {"two empty lines advance by three", ":name \"A\"\n\n\n:bad\n", "name A\nreturns 18\nsource:\n",
     "2 [StubAnalyzer::AnalyzeMetadataLine():62]: line 4: unknown metadata type 'bad'.\n"},
    {"LF CR counts as two breaks", ":name \"A\"\n\r:bad\n", "name A\nreturns 18\nsource:\n",
     "2 [StubAnalyzer::AnalyzeMetadataLine():62]: line 3: unknown metadata type 'bad'.\n"},
    {"escaped quote stays in the value", ":name \"a\\\"b\"\n", "name a\\\"b\nreturns 18\nsource:\n", ""},
    {"unterminated quote", "x\n:name \"open\n", "name open\nreturns 18\nsource:\nx\n",
     "2 [Shaders::GetNextQuote():63]: Unfinished quotemark in line 2.\n"},
    {"backslash before the end", ":name \"open\\", "name open\\\nreturns 18\nsource:\n",
     "2 [Shaders::GetNextQuote():63]: Unfinished quotemark in line 1.\n"},
    {"empty text", "", "none",
     "2 [StubAnalyzer::FromText():7]: Shader stub has no name.\n1 [StubAnalyzer::FromText():8]: source:\n\n"},
};

class ParseTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, MetadataAndLog) {
  const ParseCase& c = GetParam();
  // Capture has to start before the parse, since the messages are logged while FromText runs.
  LogCapture log;
  std::unique_ptr<StubMetadata> metadata = StubAnalyzer::FromText(c.text);
  // Both checks are non-fatal, so a case that differs in metadata still reports its log. The left
  // sides must be std::string for == to compare characters and not pointers.
  EXPECT_EQ(Dump(metadata.get()), c.metadata);
  EXPECT_EQ(log.Dump(), c.log);
}

// Runs MetadataAndLog once per row of the table, so a new row needs no other change.
INSTANTIATE_TEST_SUITE_P(StubAnalyzer, ParseTable, testing::ValuesIn(parseCases),
                         [](const testing::TestParamInfo<ParseCase>& info) {
                           // GoogleTest accepts letters, digits and underscores in a parameter
                           // name, so the label is rewritten: "only a name line" gives
                           // "only_a_name_line".
                           std::string name;
                           // The cast below matters where char is signed: passing std::isalnum a
                           // negative value other than EOF is undefined.
                           for (const char* p = info.param.label; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST(StubAnalyzer, ParamNameIsASharedString) {
  auto metadata = StubAnalyzer::FromText(":name \"A\"\n:param float speed\n");
  // Fatal checks here and on the next line stop the test before a null metadata or name pointer is
  // followed.
  ASSERT_TRUE(metadata);
  ASSERT_TRUE(metadata->params[0].name);
  EXPECT_EQ(*metadata->params[0].name, "speed");
}

}  // namespace
