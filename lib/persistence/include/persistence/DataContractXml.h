#pragma once
// A small data-contract XML serializer. A record declares its data members, in order, and is
// written as one element named after the record with one child element per member:
//
//   struct Score {
//     int points = 0;
//     std::string player;
//     std::vector<float> laps;
//     TL_DATA_CONTRACT(Score, points, player, laps)
//   };
//   <Score><points>3</points><player>Ann</player><laps><item>1.5</item></laps></Score>
//
// Types that cannot carry the macro get a specialisation of DataContract<T> instead (see the
// end of this file). Member values may be bool, integers, enums (as their number), float and
// double (shortest round-trip text; "NaN", "INF", "-INF"), std::string, std::optional of a
// value (none is written as an element with nil="true"), std::vector of a value (one child per
// item, named after the item's record or "item") and nested records.
//
// Reading: members are looked up by name; a missing member keeps its default and unknown
// elements are ignored. Documents with a document type declaration are refused, so no entity
// is ever expanded or loaded; documents nested deeper than kMaxDepth are refused too.
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tl {

class XmlFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Primary template: not a data contract. Specialise it with
//   static constexpr std::string_view Name();
//   template <class Self, class V> static void Members(Self& self, V&& visit);
// where Members calls visit("member", self.member) for each member in order.
template <class T>
struct DataContract {};

template <class T>
concept IntrusiveDataContract = requires {
  { T::DataContractName() } -> std::convertible_to<std::string_view>;
};

template <IntrusiveDataContract T>
struct DataContract<T> {
  static constexpr std::string_view Name() { return T::DataContractName(); }
  template <class Self, class V>
  static void Members(Self& self, V&& visit) {
    T::DataContractMembers(self, visit);
  }
};

template <class T>
concept DataContractType = requires {
  { DataContract<T>::Name() } -> std::convertible_to<std::string_view>;
};

namespace dcx {

template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class E>
struct IsOptional<std::optional<E>> : std::true_type {};

template <class T>
concept Scalar = std::is_arithmetic_v<T> || std::is_enum_v<T>;

// Output buffer with XML escaping; the parts that need no templates live in the .cpp.
class XmlOut {
 public:
  void Open(std::string_view name);
  void Close(std::string_view name);
  void Nil(std::string_view name);
  void Text(std::string_view text);  // escapes; throws XmlFormatError for a NUL character
  std::string& str() { return out_; }

 private:
  std::string out_;
};

std::string FormatScalar(bool v);
std::string FormatScalar(long long v);
std::string FormatScalar(unsigned long long v);
std::string FormatScalar(float v);
std::string FormatScalar(double v);

void ParseScalar(std::string_view text, bool& v, std::string_view member);
void ParseScalar(std::string_view text, long long& v, long long lo, long long hi,
                 std::string_view member);
void ParseScalar(std::string_view text, unsigned long long& v, unsigned long long hi,
                 std::string_view member);
void ParseScalar(std::string_view text, float& v, std::string_view member);
void ParseScalar(std::string_view text, double& v, std::string_view member);

std::string TextOf(pugi::xml_node node);  // the concatenated character data of the element
bool IsNil(pugi::xml_node node);

// Parses and checks a whole document; returns its root element.
pugi::xml_node Load(pugi::xml_document& doc, std::string_view xml);

template <class E>
constexpr std::string_view ItemName() {
  if constexpr (DataContractType<E>) {
    return DataContract<E>::Name();
  } else {
    return "item";
  }
}

template <class T>
void WriteValue(XmlOut& out, const T& v);

template <class T>
void WriteElement(XmlOut& out, std::string_view name, const T& v) {
  if constexpr (IsOptional<T>::value) {
    if (!v) {
      out.Nil(name);
      return;
    }
    WriteElement(out, name, *v);
  } else {
    out.Open(name);
    WriteValue(out, v);
    out.Close(name);
  }
}

template <class T>
void WriteValue(XmlOut& out, const T& v) {
  if constexpr (DataContractType<T>) {
    DataContract<T>::Members(
        v, [&out](std::string_view name, const auto& member) { WriteElement(out, name, member); });
  } else if constexpr (IsVector<T>::value) {
    using E = typename T::value_type;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const E item = v[i];  // a copy also serves std::vector<bool>
      WriteElement(out, ItemName<E>(), item);
    }
  } else if constexpr (std::is_same_v<T, std::string>) {
    out.Text(v);
  } else if constexpr (std::is_same_v<T, bool>) {
    out.Text(FormatScalar(v));
  } else if constexpr (std::is_enum_v<T>) {
    WriteValue(out, static_cast<std::underlying_type_t<T>>(v));
  } else if constexpr (std::is_floating_point_v<T>) {
    out.Text(FormatScalar(v));
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    out.Text(FormatScalar(static_cast<long long>(v)));
  } else if constexpr (std::is_integral_v<T>) {
    out.Text(FormatScalar(static_cast<unsigned long long>(v)));
  } else {
    static_assert(sizeof(T) == 0, "type is not serialisable as a data member");
  }
}

template <class T>
void ReadValue(pugi::xml_node node, T& v, std::string_view member);

template <class T>
void ReadElement(pugi::xml_node node, T& v, std::string_view member) {
  if constexpr (IsOptional<T>::value) {
    if (IsNil(node)) {
      v.reset();
      return;
    }
    typename T::value_type inner{};
    ReadValue(node, inner, member);
    v = std::move(inner);
  } else {
    ReadValue(node, v, member);
  }
}

template <class T>
void ReadValue(pugi::xml_node node, T& v, std::string_view member) {
  if constexpr (DataContractType<T>) {
    DataContract<T>::Members(v, [node](std::string_view name, auto& m) {
      std::string key(name);
      if (pugi::xml_node child = node.child(key.c_str())) ReadElement(child, m, name);
    });
  } else if constexpr (IsVector<T>::value) {
    using E = typename T::value_type;
    std::string itemName(ItemName<E>());
    v.clear();
    for (pugi::xml_node child = node.child(itemName.c_str()); child;
         child = child.next_sibling(itemName.c_str())) {
      E item{};
      ReadElement(child, item, member);
      v.push_back(std::move(item));
    }
  } else if constexpr (std::is_same_v<T, std::string>) {
    v = TextOf(node);
  } else if constexpr (std::is_same_v<T, bool>) {
    ParseScalar(TextOf(node), v, member);
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> raw{};
    ReadValue(node, raw, member);
    v = static_cast<T>(raw);
  } else if constexpr (std::is_floating_point_v<T>) {
    if constexpr (std::is_same_v<T, float>) {
      ParseScalar(TextOf(node), v, member);
    } else {
      double d = 0;
      ParseScalar(TextOf(node), d, member);
      v = static_cast<T>(d);
    }
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    long long raw = 0;
    ParseScalar(TextOf(node), raw, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                member);
    v = static_cast<T>(raw);
  } else if constexpr (std::is_integral_v<T>) {
    unsigned long long raw = 0;
    ParseScalar(TextOf(node), raw, std::numeric_limits<T>::max(), member);
    v = static_cast<T>(raw);
  } else {
    static_assert(sizeof(T) == 0, "type is not serialisable as a data member");
  }
}

}  // namespace dcx

class DataContractXml {
 public:
  static constexpr int kMaxDepth = 256;

  template <DataContractType T>
  static std::string Write(const T& data) {
    dcx::XmlOut out;
    dcx::WriteElement(out, DataContract<T>::Name(), data);
    return std::move(out.str());
  }

  // none when the root element names another record type.
  template <DataContractType T>
  static std::optional<T> Read(std::string_view xml) {
    pugi::xml_document doc;
    pugi::xml_node root = dcx::Load(doc, xml);
    if (std::string_view(root.name()) != DataContract<T>::Name()) return std::nullopt;
    T result{};
    dcx::ReadValue(root, result, DataContract<T>::Name());
    return result;
  }
};

}  // namespace tl

// Helpers for TL_DATA_CONTRACT: applies a macro to each argument.
#define TL_DC_PARENS ()
#define TL_DC_EXPAND(...) TL_DC_EXPAND3(TL_DC_EXPAND3(TL_DC_EXPAND3(TL_DC_EXPAND3(__VA_ARGS__))))
#define TL_DC_EXPAND3(...) TL_DC_EXPAND2(TL_DC_EXPAND2(TL_DC_EXPAND2(TL_DC_EXPAND2(__VA_ARGS__))))
#define TL_DC_EXPAND2(...) TL_DC_EXPAND1(TL_DC_EXPAND1(TL_DC_EXPAND1(TL_DC_EXPAND1(__VA_ARGS__))))
#define TL_DC_EXPAND1(...) __VA_ARGS__
#define TL_DC_FOR_EACH(macro, ...) \
  __VA_OPT__(TL_DC_EXPAND(TL_DC_FOR_EACH_HELPER(macro, __VA_ARGS__)))
#define TL_DC_FOR_EACH_HELPER(macro, a1, ...) \
  macro(a1) __VA_OPT__(TL_DC_FOR_EACH_AGAIN TL_DC_PARENS(macro, __VA_ARGS__))
#define TL_DC_FOR_EACH_AGAIN() TL_DC_FOR_EACH_HELPER
#define TL_DC_VISIT_MEMBER(m) visit(#m, self.m);

// Declares a record's name and its data members, in the order they are written.
#define TL_DATA_CONTRACT(Type, ...)                       \
  static constexpr std::string_view DataContractName() {  \
    return #Type;                                         \
  }                                                       \
  template <class Self, class V>                          \
  static void DataContractMembers(Self& self, V& visit) { \
    TL_DC_FOR_EACH(TL_DC_VISIT_MEMBER, __VA_ARGS__)       \
  }
