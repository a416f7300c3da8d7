// The tokenizer under stub parsing: lines, token types and spans, and quoted
// values.
#include <gtest/gtest.h>

#include <string>

#include "shaders/Tokenizer.h"

using Shaders::Token;
using Shaders::TokenType;

namespace {

// Renders each line as its number, its raw text in brackets and then type:raw pairs, so one string
// comparison checks numbering, spans and token types. The types print as plain integers, so
// renumbering TokenType breaks the expected strings.
std::string DumpTokens(const char* text) {
  std::string out;
  for (const Shaders::Line& line : Shaders::SplitLines(text)) {
    out += std::to_string(line.lineNumber) + " [" + line.text.Raw() + "]";
    for (const Token& token : line.tokens) out += " " + std::to_string(int(token.type)) + ":" + token.Raw();
    out += "\n";
  }
  return out;
}

// The colon inside a:b stays in its token while the one before name stands alone, and Float gets
// type 0 where float gets 7, so case matters.
TEST(Tokenizer, TokenTypesAndSpans) {
  EXPECT_EQ(DumpTokens("  //! float x;y=z/w a:b \"q r\" :name // tail  \n\tsampler2DMS choice Float floats ///x"),
            "1 [  //! float x;y=z/w a:b \"q r\" :name // tail  ] 2://! 7:float 0:x 3:; 0:y 5:= 0:z 0:/ 0:w "
            "0:a:b 6:\"q r\" 4:: 15:name 1:// tail  \n"
            "2 [\tsampler2DMS choice Float floats ///x] 13:sampler2DMS 34:choice 0:Float 0:floats 1:///x\n");
}

TEST(Tokenizer, BlankOnlyTextHasNoLines) {
  EXPECT_TRUE(Shaders::SplitLines("").empty());
  EXPECT_TRUE(Shaders::SplitLines(" \t\r\n \n").empty());
}

TEST(Tokenizer, QuoteValues) {
  struct {
    const char* text;
    int32_t length;
    const char* value;
  } cases[] = {
      {"\"ab\" rest", 4, "ab"},
      {"\"a\\\"b\"", 6, "a\\\"b"},
      {"\"a\\\\\"b", 5, "a\\\\"},
      {"\"open\nnext", 5, "open"},
      {"\"\"", 2, ""},
  };
  for (const auto& c : cases) {
    Token token = Shaders::GetNextQuote(c.text, 1);
    EXPECT_EQ(token.type, TokenType::String) << c.text;
    EXPECT_EQ(token.length, c.length) << c.text;
    EXPECT_EQ(token.Value(), c.value) << c.text;
  }
}

}  // namespace
