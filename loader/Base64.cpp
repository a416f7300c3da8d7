#include "loader/Base64.h"

namespace {

int ValueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::vector<uint8_t> Base64Decode(std::string_view text) {
  size_t accepted = 0;
  while (accepted < text.size() && ValueOf(text[accepted]) >= 0) ++accepted;

  std::vector<uint8_t> bytes;
  bytes.reserve(accepted / 4 * 3 + 2);
  for (size_t i = 0; i < accepted; i += 4) {
    size_t pending = accepted - i < 4 ? accepted - i : 4;
    int v[4] = {0, 0, 0, 0};
    for (size_t k = 0; k < pending; ++k) v[k] = ValueOf(text[i + k]);
    uint8_t group[3] = {uint8_t(v[0] * 4 + v[1] / 16), uint8_t((v[1] % 16) * 16 + v[2] / 4),
                        uint8_t((v[2] % 4) * 64 + v[3])};
    bytes.insert(bytes.end(), group, group + (pending - 1));
  }
  return bytes;
}
