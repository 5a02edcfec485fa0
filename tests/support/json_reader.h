// A strict reader of JSON (RFC 8259) for the tests: what it accepts, any conforming
// parser accepts, and it refuses what RFC 8259 refuses.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tolv::testing {

struct JsonMember;

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  std::string number;  // as written
  std::string string;  // decoded, UTF-8
  std::vector<JsonValue> array;
  std::vector<JsonMember> members;  // in the order written

  bool Has(std::string_view key) const;
  /// The member of that key; throws when the value is no object or has no such key.
  const JsonValue& operator[](std::string_view key) const;
  /// The number as a whole number; throws when it is none.
  std::int64_t Integer() const;
  /// The keys of the object, in the order written.
  std::vector<std::string> Keys() const;
};

struct JsonMember {
  std::string key;
  JsonValue value;
};

/// Reads one JSON text: one value with white space around it and nothing else. Throws
/// std::runtime_error naming the offset of the first fault (a duplicate key, bytes that
/// are not UTF-8, a raw control character in a string, a lone surrogate escape...).
JsonValue ReadJson(std::string_view text);

}  // namespace tolv::testing
