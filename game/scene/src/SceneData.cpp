/*
 * Loads scene settings from JSON and writes them into the fields of live objects, with errors that
 * name the file, class and member. Text passes a nesting check, then the parser, then a check that
 * the top level is an object of objects, one for each class. A FieldTable maps member names to
 * setters that check a value's type before storing it. SceneData::Apply runs a table over one
 * class and turns its FieldError, which knows only the path, into a SceneDataError.
 */
#include "scene/SceneData.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace tl {

namespace {

// Builds "file: Class.member: reason" and leaves out the parts that are empty. A member is only
// named together with its class.
std::string Compose(const std::string& file, const std::string& cls, const std::string& member,
                    const std::string& what) {
  std::string s = file;
  if (!cls.empty()) {
    s += ": " + cls;
    if (!member.empty()) s += "." + member;
  }
  return s + ": " + what;
}

// An empty path adds no dot, so a top-level member reads as "hp" and not ".hp".
std::string Join(const std::string& path, const std::string& name) {
  return path.empty() ? name : path + "." + name;
}

// Refuses text nested deeper than the limit before the parser builds anything from it, naming
// the class and member (the keys at the first two levels) where the limit was passed.
void CheckDepth(const std::string& text, const std::string& file) {
  // Depth is 1 inside the outer braces, where keys are class names, and 2 inside a class, where
  // keys are its members.
  int depth = 0;
  // Indexed directly by level, so slot 0 is never filled.
  std::string keys[3];    // the last key read at levels 1 and 2
  std::string lastString;  // the last string closed at the current level, a key if ':' follows
  bool inString = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the character after a backslash, so an escaped quote does not end the string.
      // Brackets inside strings are passed over in the same way and never change the depth.
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
        // Strings below level 2 are not copied, as they can't become a reported key.
        if (depth <= 2) lastString = text.substr(start, i - start);
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        start = i + 1;
        break;
      case ':':
        // A colon shows that the last string was a key. A new class key also drops the member left
        // over from the class before.
        if (depth == 1 || depth == 2) {
          keys[depth] = lastString;
          if (depth == 1) keys[2].clear();
        }
        break;
      case '[':
      case '{':
        if (++depth > SceneData::kMaxDepth)
          throw SceneDataError(file, keys[1], keys[2],
                               "nested deeper than " + std::to_string(SceneData::kMaxDepth) +
                                   " levels");
        break;
      case ']':
      case '}':
        --depth;
        // Leaving a class forgets its member, and leaving the outermost level forgets the class,
        // so an error never names a place already closed.
        if (depth <= 1) keys[2].clear();
        if (depth == 0) keys[1].clear();
        break;
      default:
        break;
    }
  }
}

}  // namespace

// The base class is built first and copies its arguments into the message, so moving them into the
// members afterwards is harmless.
SceneDataError::SceneDataError(std::string file, std::string className, std::string member,
                               std::string what)
    : std::runtime_error(Compose(file, className, member, what)),
      file_(std::move(file)),
      className_(std::move(className)),
      member_(std::move(member)),
      reason_(std::move(what)) {}

// Words a JSON value for "expected ..., found ..." messages. Numbers are quoted with their value,
// while other kinds are only named.
std::string FieldTable::Describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    case Json::value_t::number_float: return "the number " + v.dump();
    default: return "the number " + v.dump();
  }
}

// Accepts whole numbers that fit an int, also when written as a float: 3 and 3.0 both give 3,
// while 3.5 is refused.
int FieldTable::ReadInt(const Json& v, const std::string& path) {
  if (v.is_number_integer() || v.is_number_unsigned()) {
    // The library counts unsigned values as integers too. They are handled first because one above
    // the signed 64-bit range would not survive being read as std::int64_t.
    if (v.is_number_unsigned()) {
      auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        throw FieldError{path, "integer out of range: " + v.dump()};
      return static_cast<int>(u);
    }
    auto i = v.get<std::int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
      throw FieldError{path, "integer out of range: " + v.dump()};
    return static_cast<int>(i);
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    // The range is tested before the cast, since converting a double that does not fit an int is
    // undefined behaviour.
    if (std::isfinite(d) && d == std::floor(d) && d >= std::numeric_limits<int>::min() &&
        d <= std::numeric_limits<int>::max())
      return static_cast<int>(d);
  }
  throw FieldError{path, "expected an integer, found " + Describe(v)};
}

// Returns the table itself so that calls can be chained. The setters made by the typed methods
// hold references, so the fields must outlive the table.
FieldTable& FieldTable::Add(std::string name, Setter setter) {
  fields_.emplace_back(std::move(name), std::move(setter));
  return *this;
}

FieldTable& FieldTable::Int(std::string name, int& field) {
  return Add(std::move(name),
             [&field](const Json& v, const std::string& path) { field = ReadInt(v, path); });
}

FieldTable& FieldTable::Float(std::string name, float& field) {
  return Add(std::move(name), [&field](const Json& v, const std::string& path) {
    if (!v.is_number()) throw FieldError{path, "expected a number, found " + Describe(v)};
    double d = v.get<double>();
    // Tested after narrowing: 1e39 is finite as a double but becomes infinite as a float.
    if (!std::isfinite(static_cast<float>(d)))
      throw FieldError{path, "number out of range: " + v.dump()};
    field = static_cast<float>(d);
  });
}

FieldTable& FieldTable::Bool(std::string name, bool& field) {
  return Add(std::move(name), [&field](const Json& v, const std::string& path) {
    if (!v.is_boolean()) throw FieldError{path, "expected true or false, found " + Describe(v)};
    field = v.get<bool>();
  });
}

FieldTable& FieldTable::String(std::string name, std::string& field) {
  return Add(std::move(name), [&field](const Json& v, const std::string& path) {
    if (!v.is_string()) throw FieldError{path, "expected a string, found " + Describe(v)};
    field = v.get<std::string>();
  });
}

// Items are gathered in a local list and moved over at the end, so a bad item leaves the old field
// untouched. Its index is added to the path, as in LvInRowData[2].
FieldTable& FieldTable::StringList(std::string name, std::vector<std::string>& field) {
  return Add(std::move(name), [&field](const Json& v, const std::string& path) {
    if (!v.is_array()) throw FieldError{path, "expected an array, found " + Describe(v)};
    std::vector<std::string> out;
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_string())
        throw FieldError{path + "[" + std::to_string(i) + "]",
                         "expected a string, found " + Describe(v[i])};
      out.push_back(v[i].get<std::string>());
    }
    field = std::move(out);
  });
}

// Reads a list of actions given as objects of strings. Unknown keys, an absent target and an
// unregistered method are refused at load time; the argument may be left out. As with the other
// lists, the field is replaced only when the whole array is valid.
FieldTable& FieldTable::Calls(std::string name, std::vector<PersistentCall>& field) {
  return Add(std::move(name), [&field](const Json& v, const std::string& path) {
    if (!v.is_array()) throw FieldError{path, "expected an array, found " + Describe(v)};
    std::vector<PersistentCall> out;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const std::string at = path + "[" + std::to_string(i) + "]";
      const Json& c = v[i];
      if (!c.is_object()) throw FieldError{at, "expected an object, found " + Describe(c)};
      PersistentCall call;
      for (auto it = c.begin(); it != c.end(); ++it) {
        const std::string key = it.key();
        if (key != "target" && key != "method" && key != "argument")
          throw FieldError{at + "." + key, "unknown member"};
        if (!it.value().is_string())
          throw FieldError{at + "." + key, "expected a string, found " + Describe(it.value())};
        if (key == "target") call.target = it.value().get<std::string>();
        if (key == "method") call.method = it.value().get<std::string>();
        if (key == "argument") call.argument = it.value().get<std::string>();
      }
      if (call.target.empty()) throw FieldError{at + ".target", "missing"};
      // Checking the name here reports a misspelt action with its place in the file, before the
      // call is stored.
      if (!PersistentCalls::IsRegistered(call.method))
        throw FieldError{at + ".method", "unknown action \"" + call.method + "\""};
      out.push_back(std::move(call));
    }
    field = std::move(out);
  });
}

// Each item goes through ReadInt, so the same range rules hold, and the stored list replaces the
// old one as a whole.
FieldTable& FieldTable::IntList(std::string name, std::vector<int>& field) {
  return Add(std::move(name), [&field](const Json& v, const std::string& path) {
    if (!v.is_array()) throw FieldError{path, "expected an array, found " + Describe(v)};
    std::vector<int> out;
    for (std::size_t i = 0; i < v.size(); ++i)
      out.push_back(ReadInt(v[i], path + "[" + std::to_string(i) + "]"));
    field = std::move(out);
  });
}

bool FieldTable::Has(const std::string& name) const {
  return std::any_of(fields_.begin(), fields_.end(), [&](auto& f) { return f.first == name; });
}

// Goes by the members present in the JSON, so a field that isn't mentioned keeps its value.
// Members are set one after another, and those stored before a failing one stay changed; callers
// should treat the target as partly filled after an error.
void FieldTable::Apply(const Json& object, const std::string& path) const {
  if (!object.is_object())
    throw FieldError{path, "expected an object, found " + Describe(object)};
  for (auto it = object.begin(); it != object.end(); ++it) {
    auto f = std::find_if(fields_.begin(), fields_.end(),
                          [&](auto& field) { return field.first == it.key(); });
    std::string memberPath = Join(path, it.key());
    if (f == fields_.end()) throw FieldError{memberPath, "unknown member"};
    f->second(it.value(), memberPath);
  }
}

// Reads the file as raw bytes and hands the text to Parse with the path as its name for errors. An
// empty file can be opened but is then refused as invalid JSON.
SceneData SceneData::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SceneDataError(path, "", "", "cannot be read");
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw SceneDataError(path, "", "", "cannot be read");
  return Parse(ss.str(), path);
}

SceneData SceneData::Parse(const std::string& text, const std::string& fileName) {
  SceneData d;
  d.file_ = fileName;
  CheckDepth(text, fileName);
  // The class and member being read, so that an error of the parser (malformed text, a number
  // out of range) names where it happened.
  std::string cls, member;
  // The parser reports a key with the depth of the object around it, so 1 means a class and 2 a
  // member. Deeper keys are ignored and the error keeps the member that contains them.
  Json::parser_callback_t where = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::key && parsed.is_string()) {
      if (depth == 1) {
        cls = parsed.get<std::string>();
        member.clear();
      } else if (depth == 2) {
        member = parsed.get<std::string>();
      }
    }
    // Returning false would make the parser drop the value, so the callback only watches.
    return true;
  };
  try {
    d.root_ = Json::parse(text, where);
  } catch (const nlohmann::json::exception& e) {
    std::string what = e.what();  // without the library's "[json.exception.…] " tag
    // Cuts through the first "] " only when the text begins with a bracket, so a message without
    // the tag is kept whole.
    if (auto close = what.find("] "); !what.empty() && what[0] == '[' && close != std::string::npos)
      what.erase(0, close + 2);
    throw SceneDataError(fileName, cls, member, "not valid JSON: " + what);
  }
  if (!d.root_.is_object())
    throw SceneDataError(fileName, "", "", "expected a JSON object at the top level");
  // Checked for every class at once, so that Apply can later expect an object under any name it
  // finds.
  for (auto it = d.root_.begin(); it != d.root_.end(); ++it)
    if (!it.value().is_object())
      throw SceneDataError(fileName, it.key(), "",
                           "expected an object, found " + FieldTable::Describe(it.value()));
  return d;
}

bool SceneData::Has(const std::string& className) const { return root_.contains(className); }

// A class absent from the data is not an error: its object keeps the values it already has.
void SceneData::Apply(const std::string& className, const FieldTable& table) const {
  auto it = root_.find(className);
  if (it == root_.end()) return;
  try {
    // Starts with an empty path, because the class name is added separately when the error is
    // rethrown.
    table.Apply(*it, "");
  } catch (const FieldTable::FieldError& e) {
    throw SceneDataError(file_, className, e.path, e.reason);
  } catch (const nlohmann::json::exception& e) {
    throw SceneDataError(file_, className, "", e.what());
  }
}

// Apply never looks at classes nobody asks for, so a misspelt class name would go unnoticed
// without this check.
void SceneData::CheckClasses(const std::vector<std::string>& known) const {
  for (auto it = root_.begin(); it != root_.end(); ++it)
    if (std::find(known.begin(), known.end(), it.key()) == known.end())
      throw SceneDataError(file_, it.key(), "", "unknown class");
}

}  // namespace tl
