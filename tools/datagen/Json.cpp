/*
 * Turns numbers, strings, id lists and bytes into JSON text. Object only collects pairs and joins
 * them in Text(), where names get quoted but values are pasted in as they are, so a caller has to
 * hand over finished JSON.
 */
#include "Json.h"

#include <charconv>
#include <cmath>

namespace datagen {

std::string Number(double value, int digits) {
  float rounded = static_cast<float>(value);
  // Tested after the cast, so a double too small for a float, such as 1e-50, also gives "0". JSON
  // has no spelling for NaN or infinity.
  if (rounded == 0.0f || !std::isfinite(rounded)) return "0";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), rounded, std::chars_format::general, digits);
  return std::string(buffer, result.ptr);
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          static const char hex[] = "0123456789abcdef";
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

Object& Object::Add(const std::string& name, const std::string& json) {
  members.emplace_back(name, json);
  return *this;
}

std::string Object::Text() const {
  std::string out = "{";
  for (size_t i = 0; i < members.size(); ++i) {
    if (i) out += ", ";
    out += Quoted(members[i].first) + ": " + members[i].second;
  }
  return out + "}";
}

std::string Vec2Json(double x, double y) { return Object().Add("x", x).Add("y", y).Text(); }
std::string Vec3Json(double x, double y, double z) { return Object().Add("x", x).Add("y", y).Add("z", z).Text(); }
std::string Vec4Json(double x, double y, double z, double w) {
  return Object().Add("x", x).Add("y", y).Add("z", z).Add("w", w).Text();
}

std::string IdArray(const std::vector<int>& ids) {
  std::string out = "[";
  for (size_t i = 0; i < ids.size(); ++i) out += (i ? ", " : "") + std::to_string(ids[i]);
  return out + "]";
}

std::string Base64Encode(const std::vector<uint8_t>& bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 < size because size() - 2 would wrap around for fewer than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t group = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[(group >> shift) & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest) {
    // One or two bytes are left; missing ones count as zero bits and '=' fills the group to four
    // characters: 0x4D alone gives "TQ==", 0x4D 0x61 gives "TWE=".
    uint32_t group = uint32_t(bytes[i]) << 16 | (rest == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
    out += alphabet[(group >> 18) & 63];
    out += alphabet[(group >> 12) & 63];
    out += rest == 2 ? alphabet[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace datagen
