#pragma once
// Designer values of a scene, read from its data file: one JSON object whose members are
// component class names, each holding that component's fields under their own names.
// Lists of records are arrays of objects with the record's field names. A member that the
// file leaves out keeps the field's default; an unknown member or a value of the wrong type
// is an error naming the file, the class and the member.
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>

#include "platform/ui/PersistentCall.h"
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tl {

class SceneDataError : public std::runtime_error {
 public:
  SceneDataError(std::string file, std::string className, std::string member, std::string what);
  const std::string& file() const { return file_; }
  const std::string& className() const { return className_; }
  const std::string& member() const { return member_; }  // e.g. "WARRIOR_PARAMS[2].hp"
  const std::string& reason() const { return reason_; }

 private:
  std::string file_, className_, member_, reason_;
};

// The fields of one component (or record) that the data file may set.
class FieldTable {
 public:
  using Json = nlohmann::ordered_json;
  // Applies one value; throws FieldError on a bad value. `path` is the member path so far.
  using Setter = std::function<void(const Json& value, const std::string& path)>;

  struct FieldError {
    std::string path;
    std::string reason;
  };

  FieldTable& Int(std::string name, int& field);
  FieldTable& Float(std::string name, float& field);
  FieldTable& Bool(std::string name, bool& field);
  FieldTable& String(std::string name, std::string& field);
  FieldTable& StringList(std::string name, std::vector<std::string>& field);
  FieldTable& IntList(std::string name, std::vector<int>& field);
  // Designer-wired calls of an event: [{"target": "path", "method": "SetActive",
  // "argument": "true"}, …]; the argument may be left out (the event's own is used), the
  // method must be a registered action.
  FieldTable& Calls(std::string name, std::vector<PersistentCall>& field);

  // An enumeration given by member name ("Warrior") or by its integer value.
  template <class E>
  FieldTable& Enum(std::string name, E& field, std::initializer_list<std::pair<const char*, E>> names) {
    std::vector<std::pair<std::string, E>> table;
    for (auto& n : names) table.emplace_back(n.first, n.second);
    return Add(std::move(name), [&field, table](const Json& v, const std::string& path) {
      if (v.is_string()) {
        for (auto& [n, e] : table)
          if (n == v.get<std::string>()) {
            field = e;
            return;
          }
        throw FieldError{path, "unknown value \"" + v.get<std::string>() + "\""};
      }
      int i = ReadInt(v, path);
      for (auto& [n, e] : table)
        if (static_cast<int>(e) == i) {
          field = e;
          return;
        }
      throw FieldError{path, "unknown value " + std::to_string(i)};
    });
  }

  // A list of records; `bind` fills a table for one record.
  template <class R>
  FieldTable& List(std::string name, std::vector<R>& field,
                   std::function<void(FieldTable&, R&)> bind) {
    return Add(std::move(name), [&field, bind](const Json& v, const std::string& path) {
      if (!v.is_array()) throw FieldError{path, "expected an array, found " + Describe(v)};
      std::vector<R> out;
      out.reserve(v.size());
      for (std::size_t i = 0; i < v.size(); ++i) {
        R record{};
        FieldTable t;
        bind(t, record);
        t.Apply(v[i], path + "[" + std::to_string(i) + "]");
        out.push_back(std::move(record));
      }
      field = std::move(out);
    });
  }

  FieldTable& Add(std::string name, Setter setter);

  // Applies every member of `object`; `path` prefixes member names in errors ("" at the top).
  void Apply(const Json& object, const std::string& path) const;
  bool Has(const std::string& name) const;

  static int ReadInt(const Json& v, const std::string& path);
  static std::string Describe(const Json& v);

 private:
  std::vector<std::pair<std::string, Setter>> fields_;
};

class SceneData {
 public:
  using Json = nlohmann::ordered_json;

  // Deeper nesting is refused before parsing; the scene data needs four levels.
  static constexpr int kMaxDepth = 32;

  SceneData() = default;
  // Reads and parses a data file; a missing file, text that is not a JSON object (or nested
  // deeper than kMaxDepth, or holding a number beyond the double range) is an error naming the
  // file and, where it lies inside one, the class and the member.
  static SceneData LoadFile(const std::string& path);
  static SceneData Parse(const std::string& text, const std::string& fileName);

  const std::string& file() const { return file_; }
  bool Has(const std::string& className) const;
  // Applies the object of `className` (if the file has one) to the table.
  void Apply(const std::string& className, const FieldTable& table) const;
  // Fails on a top-level member that is not one of the known classes.
  void CheckClasses(const std::vector<std::string>& known) const;

 private:
  std::string file_;
  Json root_ = Json::object();
};

}  // namespace tl
