// Typed reads of JSON values for the loader: each returns nullptr when it read
// the value, or the problem as the end of a sentence ("is not a number"), so
// that callers can name what held it. On a problem the output is left
// unchanged.
#pragma once

// RapidJSON 1.1.0's internal stack adds to a null pointer before its first
// allocation (fixed upstream after that release); keep clang's sanitizer
// from stopping on it there while checking everything else.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif
#include <rapidjson/document.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

#include <cstdint>
#include <string>
#include <string_view>

#include "base/Vectors.h"

// What is wrong with a JSON value, or nullptr when it was read.
using Problem = const char*;

// The member's value, or nullptr; object must be an object.
const rapidjson::Value* FindMember(const rapidjson::Value& object, const char* name);

// Several members found in one pass over the object, for records read in
// bulk: found[i] is the first member named names[i], or nullptr.
template <size_t Count>
void FindMembers(const rapidjson::Value& object, const std::string_view (&names)[Count],
                 const rapidjson::Value* (&found)[Count]) {
  for (const rapidjson::Value*& member : found) member = nullptr;
  for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member) {
    std::string_view name(member->name.GetString(), member->name.GetStringLength());
    for (size_t i = 0; i < Count; ++i) {
      if (!found[i] && name == names[i]) {
        found[i] = &member->value;
        break;
      }
    }
  }
}

// Rounded to the nearest float; a number beyond the float range becomes an
// infinity of its sign (JSON itself holds only finite numbers, so no NaN).
Problem ReadValue(const rapidjson::Value& value, float& out);
Problem ReadValue(const rapidjson::Value& value, bool& out);
Problem ReadValue(const rapidjson::Value& value, std::string& out);
// Integer members of payloads: JSON integers that fit in 32 bits.
Problem ReadValue(const rapidjson::Value& value, int32_t& out);
// Vector objects: number members "x", "y" (, "z" (, "w")); extra members are
// ignored.
Problem ReadValue(const rapidjson::Value& object, vec2& out);
Problem ReadValue(const rapidjson::Value& object, vec3& out);
Problem ReadValue(const rapidjson::Value& object, vec4& out);

// Record ids and link ids: integers as ReadValue reads them; anything not a
// number "is not an integer id".
Problem ReadId(const rapidjson::Value& value, int32_t& out);
// A value slot's "id": any number, truncated toward zero.
Problem ReadTruncatedId(const rapidjson::Value& value, int32_t& out);

template <class T>
Problem ReadMember(const rapidjson::Value& object, const char* name, T& out) {
  const rapidjson::Value* member = FindMember(object, name);
  return member ? ReadValue(*member, out) : "is missing";
}

// Members of one record read in turn until the first problem, which is kept
// with the member's name for the record's one message.
struct MemberReads {
  Problem problem = nullptr;
  const char* member = nullptr;

  // A member that must be there (value: the member found, or nullptr).
  template <class T>
  void Read(const char* name, const rapidjson::Value* value, T& out) {
    if (!problem && (problem = value ? ReadValue(*value, out) : "is missing")) member = name;
  }
  template <class T>
  void Read(const rapidjson::Value& object, const char* name, T& out) {
    Read(name, FindMember(object, name), out);
  }
  // A member that may be left out; out keeps its value then.
  template <class T>
  void ReadIfPresent(const rapidjson::Value& object, const char* name, T& out) {
    if (const rapidjson::Value* value = FindMember(object, name)) Read(name, value, out);
  }
};
