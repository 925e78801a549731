#pragma once
// The JSON object serializer: turns records into compact JSON and back.
//
// A record declares its serialised fields, in order, with TL_JSON_FIELDS inside the class:
//
//   struct PlayerInfo {
//     int posIndex = 0;
//     int tier = 0;
//     TL_JSON_FIELDS(PlayerInfo, posIndex, tier)
//   };
//
// Members are written in declaration order. Supported field types: bool, integers, enums (as
// their number), float, double, std::string, std::vector of any supported type, nested records,
// the engine's vector, quaternion and colour types, and raw Json values. A record may define
// OnBeforeSerialize() (called on a copy before writing) and OnAfterDeserialize() (called after
// its fields are filled). Reading leaves fields whose member is missing at their current value
// and ignores unknown members; a member of the wrong type is a JsonError naming its location.
//
// Numbers: a float is written in the shortest form that reads back the same 32-bit value; an
// integer field accepts any number with an integral value (150, 150.0, 1.5e2) that fits its type.
// Non-finite floats cannot be written (JSON has no form for them).
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace tl {

using Json = nlohmann::ordered_json;

// Malformed JSON, a value of the wrong type or range, or a value that JSON cannot hold.
class JsonError : public std::runtime_error {
 public:
  explicit JsonError(std::string reason);
  // Prepends a step of the path to the failing value (".field" or "[3]").
  void Prefix(std::string_view step);
  const std::string& Reason() const { return reason_; }
  const std::string& Location() const { return location_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string reason_, location_, message_;
};

// Customisation point for types that cannot carry TL_JSON_FIELDS: specialise with
// static void Write(Json&, const T&) and static void Read(const Json&, T&).
template <class T>
struct JsonCodec {};

namespace json_detail {

void TlJsonWriteFields() = delete;  // anchors the ADL lookups below
void TlJsonReadFields() = delete;

template <class T>
concept Record = requires(Json& j, const Json& cj, const T& c, T& m) {
  TlJsonWriteFields(j, c);
  TlJsonReadFields(cj, m);
};
template <class T>
concept CustomCodec = requires(Json& j, const Json& cj, const T& c, T& m) {
  JsonCodec<T>::Write(j, c);
  JsonCodec<T>::Read(cj, m);
};
template <class T>
concept HasBeforeSerialize = requires(T& t) {
  t.OnBeforeSerialize();
};
template <class T>
concept HasAfterDeserialize = requires(T& t) {
  t.OnAfterDeserialize();
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

[[noreturn]] void TypeMismatch(const char* expected, const Json& got);
// The double that prints as the float's shortest round-trip decimal form.
double FloatToJsonNumber(float f);
float JsonNumberToFloat(const Json& j);

// An integral value of any JSON number form, range-checked for T.
template <class T>
T ReadIntegral(const Json& j) {
  using L = std::numeric_limits<T>;
  if (j.is_number_integer() && !j.is_number_unsigned()) {
    auto v = j.get<std::int64_t>();
    if (std::in_range<T>(v)) return static_cast<T>(v);
  } else if (j.is_number_unsigned()) {
    auto v = j.get<std::uint64_t>();
    if (std::in_range<T>(v)) return static_cast<T>(v);
  } else if (j.is_number_float()) {
    double d = j.get<double>();
    if (!std::isfinite(d) || std::trunc(d) != d) TypeMismatch("an integer", j);
    // [min, 2^digits) holds exactly the values of T, and both bounds are exact doubles.
    if (d >= static_cast<double>(L::min()) && d < std::ldexp(1.0, L::digits))
      return static_cast<T>(d);
  } else {
    TypeMismatch("an integer", j);
  }
  throw JsonError("integer " + j.dump() + " is out of range");
}

template <class T>
void Write(Json& j, const T& v);
template <class T>
void Read(const Json& j, T& v);

template <class T>
void WriteField(Json& j, const char* name, const T& v) {
  Write(j[name], v);
}

template <class T>
void ReadField(const Json& j, const char* name, T& v) {
  auto it = j.find(name);
  if (it == j.end()) return;
  try {
    Read(*it, v);
  } catch (JsonError& e) {
    e.Prefix(std::string(".") + name);
    throw;
  }
}

template <class T>
void Write(Json& j, const T& v) {
  if constexpr (std::is_same_v<T, Json>) {
    j = v;
  } else if constexpr (CustomCodec<T>) {
    JsonCodec<T>::Write(j, v);
  } else if constexpr (std::is_same_v<T, bool>) {
    j = v;
  } else if constexpr (std::is_enum_v<T>) {
    j = static_cast<std::underlying_type_t<T>>(v);
  } else if constexpr (std::is_integral_v<T>) {
    j = v;
  } else if constexpr (std::is_same_v<T, float>) {
    j = FloatToJsonNumber(v);
  } else if constexpr (std::is_same_v<T, double>) {
    if (!std::isfinite(v))
      throw JsonError("cannot write the non-finite number " + std::to_string(v));
    j = v;
  } else if constexpr (std::is_same_v<T, std::string>) {
    j = v;
  } else if constexpr (IsVector<T>::value) {
    using E = typename T::value_type;
    j = Json::array();
    auto& arr = j.get_ref<Json::array_t&>();
    arr.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      arr.emplace_back();
      try {
        if constexpr (std::is_same_v<E, bool>) {
          Write(arr.back(), static_cast<bool>(v[i]));
        } else {
          Write(arr.back(), v[i]);
        }
      } catch (JsonError& e) {
        e.Prefix("[" + std::to_string(i) + "]");
        throw;
      }
    }
  } else if constexpr (Record<T>) {
    j = Json::object();
    if constexpr (HasBeforeSerialize<T>) {
      T copy = v;
      copy.OnBeforeSerialize();
      TlJsonWriteFields(j, std::as_const(copy));
    } else {
      TlJsonWriteFields(j, v);
    }
  } else {
    static_assert(sizeof(T) == 0,
                  "type is not serialisable: declare its fields with TL_JSON_FIELDS");
  }
}

template <class T>
void Read(const Json& j, T& v) {
  if constexpr (std::is_same_v<T, Json>) {
    v = j;
  } else if constexpr (CustomCodec<T>) {
    JsonCodec<T>::Read(j, v);
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) TypeMismatch("true or false", j);
    v = j.get<bool>();
  } else if constexpr (std::is_enum_v<T>) {
    v = static_cast<T>(ReadIntegral<std::underlying_type_t<T>>(j));
  } else if constexpr (std::is_integral_v<T>) {
    v = ReadIntegral<T>(j);
  } else if constexpr (std::is_same_v<T, float>) {
    v = JsonNumberToFloat(j);
  } else if constexpr (std::is_same_v<T, double>) {
    if (!j.is_number()) TypeMismatch("a number", j);
    v = j.get<double>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) TypeMismatch("a string", j);
    v = j.get_ref<const std::string&>();
  } else if constexpr (IsVector<T>::value) {
    using E = typename T::value_type;
    if (!j.is_array()) TypeMismatch("an array", j);
    T out;
    out.reserve(j.size());
    std::size_t i = 0;
    for (const auto& item : j) {
      try {
        E e{};
        Read(item, e);
        out.push_back(std::move(e));
      } catch (JsonError& err) {
        err.Prefix("[" + std::to_string(i) + "]");
        throw;
      }
      ++i;
    }
    v = std::move(out);
  } else if constexpr (Record<T>) {
    if (!j.is_object()) TypeMismatch("an object", j);
    TlJsonReadFields(j, v);
    if constexpr (HasAfterDeserialize<T>) v.OnAfterDeserialize();
  } else {
    static_assert(sizeof(T) == 0,
                  "type is not serialisable: declare its fields with TL_JSON_FIELDS");
  }
}

}  // namespace json_detail

#define TL_JSON_WRITE_FIELD_(field) \
  ::tl::json_detail::WriteField(tl_json_j, #field, tl_json_o.field);
#define TL_JSON_READ_FIELD_(field) ::tl::json_detail::ReadField(tl_json_j, #field, tl_json_o.field);

// Inside a class: declares its serialised fields in order (private fields allowed).
#define TL_JSON_FIELDS(Type, ...)                                                \
  friend void TlJsonWriteFields(::tl::Json& tl_json_j, const Type& tl_json_o) {  \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(TL_JSON_WRITE_FIELD_, __VA_ARGS__)) \
  }                                                                              \
  friend void TlJsonReadFields(const ::tl::Json& tl_json_j, Type& tl_json_o) {   \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(TL_JSON_READ_FIELD_, __VA_ARGS__))  \
  }

// Outside a class, in the type's own namespace: the same for a type whose header you cannot
// change (public fields only).
#define TL_JSON_FIELDS_EXTERNAL(Type, ...)                                       \
  inline void TlJsonWriteFields(::tl::Json& tl_json_j, const Type& tl_json_o) {  \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(TL_JSON_WRITE_FIELD_, __VA_ARGS__)) \
  }                                                                              \
  inline void TlJsonReadFields(const ::tl::Json& tl_json_j, Type& tl_json_o) {   \
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(TL_JSON_READ_FIELD_, __VA_ARGS__))  \
  }

TL_JSON_FIELDS_EXTERNAL(Vector2, x, y)
TL_JSON_FIELDS_EXTERNAL(Vector3, x, y, z)
TL_JSON_FIELDS_EXTERNAL(Quaternion, x, y, z, w)
TL_JSON_FIELDS_EXTERNAL(Color, r, g, b, a)
TL_JSON_FIELDS_EXTERNAL(Color32, r, g, b, a)

class JsonUtility {
 public:
  // Deeper documents are refused before parsing (they come only from damaged or hostile input).
  static constexpr int kMaxDepth = 128;

  template <class T>
  static std::string ToJson(const T& obj, bool prettyPrint = false) {
    Json j;
    json_detail::Write(j, obj);
    return Dump(j, prettyPrint);
  }

  template <class T>
  static T FromJson(std::string_view text) {
    T obj{};
    FromJsonOverwrite(text, obj);
    return obj;
  }

  // Reads into an existing object: members present in the text replace its fields, the others
  // keep their values.
  template <class T>
  static void FromJsonOverwrite(std::string_view text, T& obj) {
    Json j = Parse(text);
    json_detail::Read(j, obj);
  }

  // The value-level halves of the above.
  template <class T>
  static Json ToJsonValue(const T& obj) {
    Json j;
    json_detail::Write(j, obj);
    return j;
  }
  template <class T>
  static void FromJsonValue(const Json& j, T& obj) {
    json_detail::Read(j, obj);
  }

  // Parses one JSON document (a leading byte-order mark is skipped); JsonError on malformed
  // text, invalid UTF-8 or nesting deeper than kMaxDepth.
  static Json Parse(std::string_view text);
  // Compact (or indented) text; JsonError when a string is not valid UTF-8.
  static std::string Dump(const Json& j, bool prettyPrint = false);
};

}  // namespace tl
