/*
 * Converts scalar values and strings to and from the XML text of data contract records. On the way
 * out, FormatScalar gives the text of a value and XmlOut appends tags and escaped text to its
 * output. On the way in, Load parses and checks a whole document, IsNil and TextOf read a node,
 * and ParseScalar turns the text into a value. Bad input ends in XmlFormatError.
 */
#include "persistence/DataContractXml.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tl::dcx {
namespace {

// Strips only the four XML white space characters. The result is a view into the caller's text,
// not a copy.
std::string_view Trim(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}

// Shows at most the first 64 bytes of the value, so that a huge text cannot swell the message.
[[noreturn]] void BadValue(std::string_view text, std::string_view member, const char* kind) {
  std::string shown(text.substr(0, 64));
  throw XmlFormatError("XML value \"" + shown + "\" of member \"" + std::string(member) +
                       "\" is not a valid " + kind);
}

template <class F>
std::string FormatFloat(F v) {
  // Handled before to_chars, which would spell these values "nan" and "inf" instead of the XML
  // forms that ParseFloat looks for.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  char buf[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same F, so 0.1f
  // gives "0.1", not the digits of its double value. Such a text fits well within 64 characters.
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

template <class F>
void ParseFloat(std::string_view text, F& v, std::string_view member, const char* kind) {
  std::string_view s = Trim(text);
  if (s == "NaN") {
    v = std::numeric_limits<F>::quiet_NaN();
    return;
  }
  if (s == "INF" || s == "+INF") {
    v = std::numeric_limits<F>::infinity();
    return;
  }
  if (s == "-INF") {
    v = -std::numeric_limits<F>::infinity();
    return;
  }
  // from_chars does not take a leading plus sign.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  F parsed{};
  auto res = std::from_chars(s.data(), s.data() + s.size(), parsed);
  // The end pointer check refuses trailing characters: "1.5x" parses as 1.5 but stops before the
  // x. On any failure v keeps its old value.
  if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size()) {
    BadValue(text, member, kind);
  }
  v = parsed;
}

}  // namespace

void XmlOut::Open(std::string_view name) {
  out_ += '<';
  out_ += name;
  out_ += '>';
}

void XmlOut::Close(std::string_view name) {
  out_ += "</";
  out_ += name;
  out_ += '>';
}

void XmlOut::Nil(std::string_view name) {
  out_ += '<';
  out_ += name;
  out_ += " nil=\"true\"/>";
}

void XmlOut::Text(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  for (char c : text) {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and fall into the
    // control character branch; they are copied unchanged.
    auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '&':
        out_ += "&amp;";
        break;
      case '<':
        out_ += "&lt;";
        break;
      case '>':
        out_ += "&gt;";
        break;
      case '\t':
      case '\n':
        out_ += c;
        break;
      default:
        if (u == 0) throw XmlFormatError("XML text cannot hold a NUL character");
        if (u < 0x20) {
          // CR and other control characters as references: a reader would otherwise fold
          // CR LF into LF.
          out_ += "&#x";
          // The high digit is written only when it is not zero: 0x0D gives "&#xD;", 0x1F gives
          // "&#x1F;".
          if (u >= 0x10) out_ += hex[u >> 4];
          out_ += hex[u & 15];
          out_ += ';';
        } else {
          out_ += c;
        }
    }
  }
}

std::string FormatScalar(bool v) {
  return v ? "true" : "false";
}
std::string FormatScalar(long long v) {
  return std::to_string(v);
}
std::string FormatScalar(unsigned long long v) {
  return std::to_string(v);
}
std::string FormatScalar(float v) {
  return FormatFloat(v);
}
std::string FormatScalar(double v) {
  return FormatFloat(v);
}

void ParseScalar(std::string_view text, bool& v, std::string_view member) {
  std::string_view s = Trim(text);
  if (s == "true" || s == "1") {
    v = true;
  } else if (s == "false" || s == "0") {
    v = false;
  } else {
    BadValue(text, member, "boolean");
  }
}

// The bounds let one parser serve narrower integer types: with lo -128 and hi 127, "200" parses
// but is refused, and v is left alone.
void ParseScalar(std::string_view text, long long& v, long long lo, long long hi,
                 std::string_view member) {
  std::string_view s = Trim(text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  long long parsed = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), parsed);
  if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size() || parsed < lo ||
      parsed > hi) {
    BadValue(text, member, "integer in range");
  }
  v = parsed;
}

void ParseScalar(std::string_view text, unsigned long long& v, unsigned long long hi,
                 std::string_view member) {
  std::string_view s = Trim(text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  unsigned long long parsed = 0;
  // For an unsigned type from_chars accepts no minus sign, so "-1" is an error and does not wrap
  // to a huge number.
  auto res = std::from_chars(s.data(), s.data() + s.size(), parsed);
  if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size() || parsed > hi) {
    BadValue(text, member, "unsigned integer in range");
  }
  v = parsed;
}

void ParseScalar(std::string_view text, float& v, std::string_view member) {
  ParseFloat(text, v, member, "float");
}

void ParseScalar(std::string_view text, double& v, std::string_view member) {
  ParseFloat(text, v, member, "double");
}

// Joins the node's direct text and CDATA children, since one value may be split over several:
// a<![CDATA[b]]>c gives "abc". Text inside child elements is not included.
std::string TextOf(pugi::xml_node node) {
  std::string text;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
  }
  return text;
}

bool IsNil(pugi::xml_node node) {
  // A missing attribute reads as empty text, hence as not nil.
  std::string_view nil = node.attribute("nil").value();
  return nil == "true" || nil == "1";
}

// The returned node is a handle into doc, so doc must outlive it; the xml text itself is copied by
// load_buffer.
pugi::xml_node Load(pugi::xml_document& doc, std::string_view xml) {
  // parse_doctype keeps a document type declaration as a node so that it can be refused;
  // parse_ws_pcdata keeps texts made only of blanks.
  unsigned options = pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata;
  pugi::xml_parse_result res =
      doc.load_buffer(xml.data(), xml.size(), options, pugi::encoding_utf8);
  if (!res) {
    throw XmlFormatError(std::string("malformed XML at offset ") + std::to_string(res.offset) +
                         ": " + res.description());
  }
  pugi::xml_node root;
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_doctype) {
      throw XmlFormatError("XML with a document type declaration is not accepted");
    }
    if (n.type() == pugi::node_element) {
      // The parser itself accepts several top-level elements.
      if (root) throw XmlFormatError("malformed XML: more than one root element");
      root = n;
    }
  }
  if (!root) throw XmlFormatError("malformed XML: no root element");

  // Depth check without recursion: walk the tree in document order.
  int depth = 1;
  pugi::xml_node n = root;
  while (n) {
    // The root is level 1 and text nodes count too: <a><b>x</b></a> reaches depth 3.
    if (depth > DataContractXml::kMaxDepth) {
      throw XmlFormatError("XML nested deeper than " + std::to_string(DataContractXml::kMaxDepth) +
                           " levels");
    }
    if (pugi::xml_node child = n.first_child()) {
      n = child;
      ++depth;
      continue;
    }
    // Climbs from a finished subtree to the nearest ancestor with a next sibling, one level less
    // per step. Stopping at root keeps the walk from leaving its subtree.
    while (n && n != root && !n.next_sibling()) {
      n = n.parent();
      --depth;
    }
    if (!n || n == root) break;
    n = n.next_sibling();
  }
  return root;
}

}  // namespace tl::dcx
