#pragma once
// Conversions from text: integers, colours, physics layers, comma lists, version strings, a
// Shift_JIS check, compression into printable text and XML serialisation of data contracts.
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "persistence/DataContractInfiniteFloat.h"
#include "persistence/DataContractXml.h"
#include "platform/math/Color.h"

namespace tl {

// Invalid Base64, a truncated or corrupt DEFLATE stream, or an output over the size cap.
class CodecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class StringExtensions {
 public:
  // Largest text that DeCompression produces by default; a stream that inflates past it is
  // refused rather than exhausting memory.
  static constexpr std::size_t kMaxDecompressedBytes = 64u * 1024u * 1024u;

  // Decimal integer with optional sign and surrounding ASCII white space.
  // Throws std::invalid_argument for other text, std::out_of_range outside 32 bits.
  static int ToInt(std::string_view str);

  // "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" (hex digits in either case) or one of the colour
  // names below (case-insensitive); anything else gives magenta (1, 0, 1, 1).
  // Names: aqua, black, blue, brown, cyan, darkblue, fuchsia, gray, green, grey, lightblue,
  // lime, magenta, maroon, navy, olive, orange, purple, red, silver, teal, white, yellow.
  static Color ToColor(std::string_view str);

  // The number of the named physics layer, -1 when no layer has that name.
  static int ToLayer(std::string_view str);
  // 1 << layer (the low five bits of the layer number, so an unknown name gives bit 31).
  static int ToLayerMask(std::string_view str);
  static int ToLayerMask(const std::vector<std::string>& strArray);

  // Missing text: an empty list. Otherwise every piece between commas parsed by ToInt;
  // an empty piece (also the empty text) is an error.
  static std::vector<int> ToIntList(std::optional<std::string_view> str);

  // True when the text holds a character that Shift_JIS cannot represent, such as an emoji: a
  // character passes when either the Windows code page 932 form or the strict form keeps it
  // through a round trip. Malformed UTF-8 counts as such a character.
  static bool CheckPictograph(std::string_view text);

  // Orders dotted versions: 0 when equal, else the difference of the first differing piece
  // (a minus b, saturated to the int range); a version that runs out of pieces first counts
  // as the higher one. Throws std::invalid_argument / std::out_of_range for a non-number piece.
  static int CompareVersion(std::string_view a, std::string_view b);
  // True when the text contains digits '.' digits '.' digits anywhere.
  static bool IsVersion(std::string_view str);

  // UTF-8 text -> raw DEFLATE -> Base64 with CR LF after every 76 characters.
  static std::string Compression(std::string_view str);
  // The inverse: Base64 (white space ignored) -> inflate -> UTF-8 (malformed sequences become
  // U+FFFD). Throws CodecError for invalid Base64, a corrupt or truncated stream, or a text
  // (counted after the replacement) larger than maxOutputBytes.
  static std::string DeCompression(std::string_view str,
                                   std::size_t maxOutputBytes = kMaxDecompressedBytes);

  // The record written by the data-contract XML serializer; isShorten has no effect.
  template <class T>
  static std::string DataToXML(const T& data, bool isShorten = false) {
    return DataContractXml::Write(data);
  }
  // The record read back, or none when the document holds another record type.
  // Throws XmlFormatError for malformed XML or values.
  template <class T>
  static std::optional<T> XMLToData(std::string_view xml) {
    return DataContractXml::Read<T>(xml);
  }
};

}  // namespace tl
