/*
 * Cuts a stub text into typed tokens grouped by line, in one forward pass. SplitLines skips blanks
 * and counts line breaks itself, and calls GetNextToken wherever something else starts; quotes
 * then go through GetNextQuote and words through KeywordType. The scan advances by each token's
 * length, so a token must cover at least one character and must not run across a line break.
 * Token::Value later scans the same text again to strip the quotes.
 */
#include "shaders/Tokenizer.h"

#include <cstring>

#include "base/Logger.h"

namespace Shaders {

const KeywordEntry KeywordTable[] = {
    {"//!", TokenType::MetaComment},
    {";", TokenType::Semicolon},
    {":", TokenType::Colon},
    {"=", TokenType::Equals},
    {"float", TokenType::Float},
    {"vec2", TokenType::Vec2},
    {"vec3", TokenType::Vec3},
    {"vec4", TokenType::Vec4},
    {"mat4", TokenType::Mat4},
    {"sampler2D", TokenType::Sampler2D},
    {"sampler2DMS", TokenType::Sampler2DMS},
    {"void", TokenType::Void},
    {"name", TokenType::Name},
    {"returns", TokenType::Returns},
    {"section", TokenType::Section},
    {"min", TokenType::Min},
    {"max", TokenType::Max},
    {"def", TokenType::Def},
    {"scale", TokenType::Scale},
    {"linear", TokenType::Linear},
    {"logarithmic", TokenType::Logarithmic},
    {"uniform", TokenType::Uniform},
    {"input", TokenType::Input},
    {"output", TokenType::Output},
    {"param", TokenType::Param},
    {"global", TokenType::Global},
    {"using", TokenType::Using},
    {"auto", TokenType::Auto},
    {"option", TokenType::Option},
    {"ui", TokenType::Ui},
    {"macro", TokenType::Macro},
    {"choice", TokenType::Choice},
    {nullptr, TokenType::Word},
};

namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// Ends a word: one of "/;= \t\n\r\"".
bool IsDelimiter(char c) {
  switch (c) {
    case '/':
    case ';':
    case '=':
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '"':
      return true;
    default:
      return false;
  }
}

// Length of a quoted string's content and whether a closing quote ends it.
// The scan is the one GetNextQuote makes; start points after the opening quote.
int32_t ScanQuote(const char* start, bool& terminated) {
  const char* p = start;
  for (;;) {
    char c = *p;
    if (c == 0 || IsLineBreak(c)) break;
    if (c == '\\') {
      // An escape never ends the string; a trailing backslash stays in it.
      if (p[1] == 0 || IsLineBreak(p[1])) {
        // Steps over the backslash alone: skipping two characters here would pass the end of the
        // text or swallow the line break.
        ++p;
        break;
      }
      p += 2;
      continue;
    }
    if (c == '"') {
      terminated = true;
      return int32_t(p - start);
    }
    ++p;
  }
  terminated = false;
  return int32_t(p - start);
}

}  // namespace

std::string Token::Value() const {
  if (type != TokenType::String || length < 1) return Raw();
  bool terminated;
  // The length cannot say whether the last character is a closing quote: an unfinished `"ab\"`
  // ends in an escaped one. Scanning again gives the content, here the four characters `ab\"`.
  int32_t content = ScanQuote(text + 1, terminated);
  return std::string(text + 1, size_t(content));
}

TokenType KeywordType(const char* word, int32_t length) {
  // The zero check after the prefix match demands the whole keyword: `vec` matches the start of
  // `vec2`, but word[3] is '2', so it stays a Word.
  for (const KeywordEntry* entry = KeywordTable; entry->word; ++entry)
    if (entry->word[0] == word[0] && std::strncmp(entry->word, word, size_t(length)) == 0 &&
        entry->word[length] == 0)
      return entry->type;
  return TokenType::Word;
}

Token GetNextQuote(const char* position, int32_t lineNumber) {
  bool terminated;
  int32_t content = ScanQuote(position + 1, terminated);
  if (!terminated)
    LogWide(Error, L"[Shaders::GetNextQuote():63]: ", L"Unfinished quotemark in line %d.", lineNumber);
  // `"glow"` gives 1 + 4 + 1 = 6; without its closing quote it gives 5 and ends before the line
  // break.
  return Token{TokenType::String, position, 1 + content + (terminated ? 1 : 0)};
}

Token GetNextToken(const char* position, int32_t lineNumber) {
  if (*position == '"') return GetNextQuote(position, lineNumber);
  // A colon counts only where a token starts, since it is not a delimiter: `:name` gives Colon and
  // Name, but `a:b` stays one Word.
  if (*position == ':') return Token{TokenType::Colon, position, 1};
  if (std::strncmp(position, "//!", 3) == 0) return Token{TokenType::MetaComment, position, 3};

  const char* end = position;
  while (*end && !IsDelimiter(*end)) ++end;
  if (end > position) {
    int32_t length = int32_t(end - position);
    return Token{KeywordType(position, length), position, length};
  }
  if (position[0] == '/' && position[1] == '/') {
    while (*end && !IsLineBreak(*end)) ++end;
    return Token{TokenType::Comment, position, int32_t(end - position)};
  }
  // Only a delimiter gets here: ';' and '=' are found in the table, a lone '/' comes back as Word.
  return Token{KeywordType(position, 1), position, 1};
}

Lines SplitLines(const char* text) {
  Lines result;
  std::vector<Token>& tokens = result.tokens;
  std::vector<Line>& lines = result.lines;
  // Each line's first token by index while the store grows; made into spans at the end.
  std::vector<size_t> firsts;
  int32_t lineNumber = 1;
  bool open = false;
  Line line;
  const char* p = text;
  auto close = [&](const char* end) {
    line.text.length = int32_t(end - line.text.text);
    lines.push_back(line);
    line = Line();
    open = false;
  };
  while (*p) {
    const char* candidateStart = p;
    while (IsBlank(*p)) ++p;
    if (*p == 0) break;
    if (IsLineBreak(*p)) {
      const char* runStart = p;
      while (IsLineBreak(*p)) {
        p += (p[0] == '\r' && p[1] == '\n') ? 2 : 1;
        ++lineNumber;
      }
      if (open) close(runStart);
      continue;
    }
    // A line opens only at its first token, so blank lines yield no Line and tokens[0] exists in
    // every Line.
    if (!open) {
      line.lineNumber = lineNumber;
      line.text = Token{TokenType::Word, candidateStart, 0};
      firsts.push_back(tokens.size());
      open = true;
    }
    Token token = GetNextToken(p, lineNumber);
    tokens.push_back(token);
    p += token.length;
  }
  if (open) close(p);
  for (size_t i = 0; i < lines.size(); ++i) {
    // With firsts {0, 4} and 6 tokens, the lines get tokens 0 to 3 and 4 to 5.
    const size_t last = i + 1 < lines.size() ? firsts[i + 1] : tokens.size();
    lines[i].tokens = std::span<const Token>(tokens.data() + firsts[i], last - firsts[i]);
  }
  // Moving a vector leaves its elements in place, so the spans into the token store survive the
  // return.
  return result;
}

}  // namespace Shaders
