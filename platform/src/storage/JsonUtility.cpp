#include "platform/storage/JsonUtility.h"

#include <cfloat>

namespace tl {

JsonError::JsonError(std::string reason) : std::runtime_error(""), reason_(std::move(reason)) {
  message_ = reason_;
}

void JsonError::Prefix(std::string_view step) {
  location_.insert(0, step);
  message_ = "at " + location_ + ": " + reason_;
}

namespace json_detail {

namespace {

const char* KindName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "a number";
    default:
      return "a value";
  }
}

}  // namespace

void TypeMismatch(const char* expected, const Json& got) {
  std::string shown;
  if (got.is_primitive() && !got.is_null()) {
    shown = got.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (shown.size() > 40) shown = shown.substr(0, 37) + "...";
    shown = " " + shown;
  }
  throw JsonError(std::string("expected ") + expected + ", got " + KindName(got) + shown);
}

double FloatToJsonNumber(float f) {
  if (!std::isfinite(f)) throw JsonError("cannot write the non-finite number " + std::to_string(f));
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  double d = 0;
  std::from_chars(buf, r.ptr, d);
  // A reader goes decimal -> double -> float; for a handful of values that double rounding
  // lands on the neighbouring float. Those are written with the float's exact double value.
  if (static_cast<float>(d) != f) d = static_cast<double>(f);
  return d;
}

float JsonNumberToFloat(const Json& j) {
  if (!j.is_number()) TypeMismatch("a number", j);
  double d = j.get<double>();
  if (std::isfinite(d) && std::fabs(d) > static_cast<double>(FLT_MAX)) {
    // Values that round to FLT_MAX are still in range; beyond that a float cannot hold them.
    float f = static_cast<float>(d);
    if (!std::isfinite(f)) throw JsonError("number " + j.dump() + " is out of range for a float");
    return f;
  }
  return static_cast<float>(d);
}

}  // namespace json_detail

namespace {

// Refuses documents nested deeper than the limit, counting brackets outside strings. Runs
// before the parser so that nothing downstream ever sees an unbounded tree.
void CheckDepth(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth)
        throw JsonError("JSON nested deeper than " + std::to_string(maxDepth) + " levels");
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
}

std::string WithoutExceptionTag(const char* what) {
  std::string s = what;
  if (!s.empty() && s[0] == '[') {
    auto close = s.find("] ");
    if (close != std::string::npos) s.erase(0, close + 2);
  }
  return s;
}

}  // namespace

Json JsonUtility::Parse(std::string_view text) {
  CheckDepth(text, kMaxDepth);
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    throw JsonError("invalid JSON: " + WithoutExceptionTag(e.what()));
  }
}

std::string JsonUtility::Dump(const Json& j, bool prettyPrint) {
  try {
    return j.dump(prettyPrint ? 4 : -1, ' ', false, Json::error_handler_t::strict);
  } catch (const Json::exception& e) {
    throw JsonError("cannot write JSON: " + WithoutExceptionTag(e.what()));
  }
}

}  // namespace tl
