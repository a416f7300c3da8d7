/*
 * Each reader tests the JSON type first and assigns out last, so a failed read returns before out
 * is touched. The vector overloads fill a local array through ReadComponents and copy it over once
 * it is complete. ReadId rewords the problem of the int32_t reader, while ReadTruncatedId does its
 * own conversion through a double.
 */
#include "loader/JSONReads.h"

#include <cmath>

using rapidjson::Value;

namespace {

template <size_t Count>
Problem ReadComponents(const Value& object, float (&out)[Count]) {
  static const char* const names[] = {"x", "y", "z", "w"};
  static const Problem missing[] = {"has no number \"x\"", "has no number \"y\"", "has no number \"z\"",
                                    "has no number \"w\""};
  if (!object.IsObject()) return "is not an object";
  for (size_t i = 0; i < Count; ++i) {
    // The names table has four entries, so Count may be at most 4. A failure may leave earlier
    // components in out, which is why callers pass a scratch array.
    const Value* component = FindMember(object, names[i]);
    if (!component || !component->IsNumber()) return missing[i];
    ReadValue(*component, out[i]);
  }
  return nullptr;
}

}  // namespace

const Value* FindMember(const Value& object, const char* name) {
  Value::ConstMemberIterator member = object.FindMember(name);
  return member == object.MemberEnd() ? nullptr : &member->value;
}

Problem ReadValue(const Value& value, float& out) {
  if (!value.IsNumber()) return "is not a number";
  out = static_cast<float>(value.GetDouble());
  return nullptr;
}

Problem ReadValue(const Value& value, bool& out) {
  if (!value.IsBool()) return "is not a boolean";
  out = value.GetBool();
  return nullptr;
}

Problem ReadValue(const Value& value, std::string& out) {
  if (!value.IsString()) return "is not a string";
  // The explicit length keeps text after an embedded NUL, which DeserializeStubNode looks for.
  out.assign(value.GetString(), value.GetStringLength());
  return nullptr;
}

Problem ReadValue(const Value& value, int32_t& out) {
  if (value.IsInt()) {
    out = value.GetInt();
    return nullptr;
  }
  // 3000000000 is an integer too large for out, while 1.5 and 1.0 are stored as doubles and are
  // not integers here.
  return value.IsInt64() || value.IsUint64() ? "does not fit in 32 bits" : "is not an integer";
}

Problem ReadValue(const Value& object, vec2& out) {
  float c[2] = {};
  if (Problem problem = ReadComponents(object, c)) return problem;
  out = {c[0], c[1]};
  return nullptr;
}

Problem ReadValue(const Value& object, vec3& out) {
  float c[3] = {};
  if (Problem problem = ReadComponents(object, c)) return problem;
  out = {c[0], c[1], c[2]};
  return nullptr;
}

Problem ReadValue(const Value& object, vec4& out) {
  float c[4] = {};
  if (Problem problem = ReadComponents(object, c)) return problem;
  out = {c[0], c[1], c[2], c[3]};
  return nullptr;
}

Problem ReadId(const Value& value, int32_t& out) {
  Problem problem = ReadValue(value, out);
  return problem && !value.IsNumber() ? "is not an integer id" : problem;
}

Problem ReadTruncatedId(const Value& value, int32_t& out) {
  if (value.IsInt()) {
    out = value.GetInt();
    return nullptr;
  }
  if (!value.IsNumber()) return "is not a number";
  double truncated = std::trunc(value.GetDouble());
  // Tested before the cast, which is undefined out of range. The negated form would also refuse a
  // NaN; 2147483647.9 truncates to 2147483647 and passes.
  if (!(truncated >= INT32_MIN && truncated <= INT32_MAX)) return "does not fit in 32 bits";
  out = static_cast<int32_t>(truncated);
  return nullptr;
}
