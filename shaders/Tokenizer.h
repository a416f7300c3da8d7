// The stub text tokenizer. SplitLines cuts a zero-terminated stub text into
// lines of tokens; tokens point into the text (nothing is copied), so they
// live only as long as the text does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Shaders {

enum class TokenType : int32_t {
  Word = 0,  // any word not in the keyword table; also a lone "/"
  Comment = 1,
  MetaComment = 2,  // "//!"
  Semicolon = 3,
  Colon = 4,
  Equals = 5,
  String = 6,  // a quoted string, quotes included in the token's text
  Float = 7,
  Vec2 = 8,
  Vec3 = 9,
  Vec4 = 10,
  Mat4 = 11,
  Sampler2D = 12,
  Sampler2DMS = 13,
  Void = 14,
  Name = 15,
  Returns = 16,
  Section = 17,
  Min = 18,
  Max = 19,
  Def = 20,
  Scale = 21,
  Linear = 22,
  Logarithmic = 23,
  Uniform = 24,
  Input = 25,
  Output = 26,
  Param = 27,
  Global = 28,
  Using = 29,
  Auto = 30,
  Option = 31,
  Ui = 32,
  Macro = 33,
  Choice = 34,
};

struct Token {
  TokenType type = TokenType::Word;
  const char* text = nullptr;
  int32_t length = 0;  // characters, quotes included for quoted strings

  // What the token stands for: a quoted string without its quotes (escapes
  // kept as written), anything else as written.
  std::string Value() const;
  std::string Raw() const { return std::string(text, size_t(length)); }
};

struct Line {
  int32_t lineNumber = 0;  // from 1
  std::span<const Token> tokens;  // never empty; held by the Lines it is in
  Token text;  // the whole line, leading and trailing blanks included, no line break
};

// The lines of a text, their tokens in one store: a handful of allocations
// for a whole stub rather than a few for every line. Moved, never copied
// (the lines point into the store).
class Lines {
 public:
  Lines() = default;
  Lines(Lines&&) = default;
  Lines& operator=(Lines&&) = default;
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;

  std::vector<Line>::const_iterator begin() const { return lines.begin(); }
  std::vector<Line>::const_iterator end() const { return lines.end(); }
  bool empty() const { return lines.empty(); }
  size_t size() const { return lines.size(); }
  const Line& operator[](size_t index) const { return lines[index]; }

 private:
  friend Lines SplitLines(const char* text);
  std::vector<Token> tokens;
  std::vector<Line> lines;
};

struct KeywordEntry {
  const char* word;  // nullptr closes the table
  TokenType type;
};
// Searched front to back; the scanner itself assigns Word, Comment and String.
extern const KeywordEntry KeywordTable[];

TokenType KeywordType(const char* word, int32_t length);
Lines SplitLines(const char* text);
// The token starting at position (which is not a blank or a line break).
Token GetNextToken(const char* position, int32_t lineNumber);
// The quoted string whose opening quote is at position.
Token GetNextQuote(const char* position, int32_t lineNumber);

}  // namespace Shaders
