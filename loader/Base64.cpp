#include "loader/Base64.h"

#include <array>

namespace {

constexpr int8_t NotInAlphabet = -1;

// Each byte's value in the alphabet, or NotInAlphabet: one lookup per
// character, as textures bring megabytes of it.
constexpr std::array<int8_t, 256> MakeValues() {
  std::array<int8_t, 256> values{};
  for (int8_t& value : values) value = NotInAlphabet;
  const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) values[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
  return values;
}
constexpr std::array<int8_t, 256> Values = MakeValues();

int ValueOf(char c) { return Values[static_cast<uint8_t>(c)]; }

}  // namespace

std::vector<uint8_t> Base64Decode(std::string_view text) {
  size_t accepted = 0;
  while (accepted < text.size() && ValueOf(text[accepted]) != NotInAlphabet) ++accepted;

  const size_t whole = accepted / 4;
  const size_t pending = accepted % 4;
  std::vector<uint8_t> bytes(whole * 3 + (pending > 1 ? pending - 1 : 0));
  uint8_t* out = bytes.data();
  const char* in = text.data();
  for (size_t group = 0; group < whole; ++group, in += 4, out += 3) {
    uint32_t bits = uint32_t(ValueOf(in[0])) << 18 | uint32_t(ValueOf(in[1])) << 12 | uint32_t(ValueOf(in[2])) << 6 |
                    uint32_t(ValueOf(in[3]));
    out[0] = uint8_t(bits >> 16);
    out[1] = uint8_t(bits >> 8);
    out[2] = uint8_t(bits);
  }
  // A last group of k characters gives its first k - 1 bytes; a lone one none.
  if (pending > 1) {
    uint32_t bits = uint32_t(ValueOf(in[0])) << 18 | uint32_t(ValueOf(in[1])) << 12;
    if (pending == 3) bits |= uint32_t(ValueOf(in[2])) << 6;
    out[0] = uint8_t(bits >> 16);
    if (pending == 3) out[1] = uint8_t(bits >> 8);
  }
  return bytes;
}
