/*
 * Splits text with colour tags into runs of plain text that have one colour each. Parse looks for
 * '<', asks ReadTag whether a colour tag starts there and keeps the open colours on a stack, so
 * tags can nest. Anything else in angle brackets stays in the text as written, as does a closing
 * tag when no colour is open. Strip joins the runs of Parse, so both agree on what counts as a
 * tag.
 */
#include "platform/ui/RichText.h"

#include <cctype>

namespace tl {

namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Tag {
  bool open = false;
  bool close = false;
  Color color;
  std::size_t length = 0;
};

// A colour tag starting at text[i] ('<'), or one with neither flag set.
Tag ReadTag(std::string_view text, std::size_t i) {
  Tag tag;
  std::size_t end = text.find('>', i);
  if (end == std::string_view::npos) return tag;
  std::string_view inner = text.substr(i + 1, end - i - 1);
  if (inner == "/color") {
    tag.close = true;
  } else if (inner.starts_with("color=")) {
    std::string_view value = inner.substr(6);
    // Quotes are removed only as a matching pair; the size test keeps a single quote from counting
    // as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    if (!RichText::ParseColor(value, tag.color)) return tag;
    tag.open = true;
  } else {
    return tag;
  }
  // Includes both brackets, so "<color=red>" has length 11.
  tag.length = end - i + 1;
  return tag;
}

void Append(std::vector<RichTextRun>& runs, std::string_view piece, Color color) {
  if (piece.empty()) return;
  // A tag that repeats the current colour does not start a new run.
  if (!runs.empty() && runs.back().color == color)
    runs.back().text.append(piece);
  else
    runs.push_back(RichTextRun{std::string(piece), color});
}

}  // namespace

// Takes '#' with 3, 4, 6 or 8 hex digits, or a colour name in lower case. out is written only on
// success.
bool RichText::ParseColor(std::string_view v, Color& out) {
  if (!v.empty() && v.front() == '#') {
    v.remove_prefix(1);
    int digits[8];
    // Also keeps the loop below within the 8 entries of digits.
    if (v.size() != 3 && v.size() != 4 && v.size() != 6 && v.size() != 8) return false;
    for (std::size_t k = 0; k < v.size(); ++k)
      if ((digits[k] = Hex(v[k])) < 0) return false;
    // Alpha stays 1 when the text has no digits for it.
    float ch[4] = {1, 1, 1, 1};
    bool shortForm = v.size() <= 4;
    std::size_t count = shortForm ? v.size() : v.size() / 2;
    for (std::size_t k = 0; k < count; ++k) {
      // A short digit counts as if written twice: 8 gives 8 * 17 = 136, the same as 88.
      int value = shortForm ? digits[k] * 17 : digits[2 * k] * 16 + digits[2 * k + 1];
      ch[k] = static_cast<float>(value) / 255.0f;
    }
    out = Color{ch[0], ch[1], ch[2], ch[3]};
    return true;
  }
  struct Named {
    std::string_view name;
    Color color;
  };
  static const Named names[] = {
      {"white", Color::white()}, {"black", Color::black()},   {"red", Color::red()},
      {"green", Color::green()}, {"blue", Color::blue()},     {"yellow", Color::yellow()},
      {"cyan", Color::cyan()},   {"magenta", Color::magenta()}, {"grey", Color::grey()},
      {"gray", Color::gray()},   {"clear", Color::clear()},
  };
  for (const Named& n : names)
    if (v == n.name) {
      out = n.color;
      return true;
    }
  return false;
}

std::vector<RichTextRun> RichText::Parse(std::string_view text, Color baseColor) {
  std::vector<RichTextRun> runs;
  std::vector<Color> stack;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '<') continue;
    Tag tag = ReadTag(text, i);
    // start is not moved here, so the '<' is copied along with the text that follows it.
    if (!tag.open && !(tag.close && !stack.empty())) continue;
    Append(runs, text.substr(start, i - start), stack.empty() ? baseColor : stack.back());
    if (tag.open)
      stack.push_back(tag.color);
    else
      stack.pop_back();
    // Stops on the '>' because the loop adds one more: a tag of length 11 at 4 sets i to 14 and
    // start to 15.
    i += tag.length - 1;
    start = i + 1;
  }
  // The rest of the text keeps the innermost colour that was not closed.
  Append(runs, text.substr(start), stack.empty() ? baseColor : stack.back());
  return runs;
}

std::string RichText::Strip(std::string_view text) {
  std::string out;
  for (const RichTextRun& run : Parse(text, Color::white())) out += run.text;
  return out;
}

}  // namespace tl
