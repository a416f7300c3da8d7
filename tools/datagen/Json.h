// Text pieces of the document format, written by hand so that every run gives
// the same bytes: numbers through std::to_chars (no locale), members in the
// order they are added.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

// A float rounded to `digits` significant digits, shortest form, "-0" as "0".
std::string Number(double value, int digits = 6);
std::string Quoted(const std::string& text);

// An object whose members keep their insertion order.
class Object {
 public:
  Object& Add(const std::string& name, const std::string& json);
  Object& Add(const std::string& name, double value) { return Add(name, Number(value)); }
  Object& Add(const std::string& name, int value) { return Add(name, std::to_string(value)); }
  Object& AddString(const std::string& name, const std::string& text) { return Add(name, Quoted(text)); }
  Object& AddBool(const std::string& name, bool value) { return Add(name, value ? "true" : "false"); }
  bool Empty() const { return members.empty(); }
  std::string Text() const;

 private:
  std::vector<std::pair<std::string, std::string>> members;
};

std::string Vec2Json(double x, double y);
std::string Vec3Json(double x, double y, double z);
std::string Vec4Json(double x, double y, double z, double w);
std::string IdArray(const std::vector<int>& ids);

std::string Base64Encode(const std::vector<uint8_t>& bytes);

}  // namespace datagen
