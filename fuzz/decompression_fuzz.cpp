// DeCompression and Base64: the input is a compressed text. It must be refused with CodecError
// or give a text within the cap; any text must come back through Compression unchanged, and the
// compressed form holds only Base64 characters in lines of at most 76.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "persistence/StringExtensions.h"

using namespace tl;

namespace {

constexpr std::size_t kCap = 1 << 20;

void CheckCompressed(const std::string& packed) {
  std::size_t column = 0;
  for (std::size_t i = 0; i < packed.size(); ++i) {
    const char c = packed[i];
    if (c == '\r') {
      if (i + 1 >= packed.size() || packed[i + 1] != '\n') std::abort();
      ++i;
      column = 0;
      continue;
    }
    const bool base64 = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
    if (!base64 || ++column > 76) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string text;
  try {
    text = StringExtensions::DeCompression(input, kCap);
  } catch (const CodecError&) {
    text.clear();
  }
  if (text.size() > kCap) std::abort();
  // The text (valid UTF-8 by now) comes back unchanged; the raw input, compressed as a text,
  // comes back decodable.
  std::string packed = StringExtensions::Compression(text);
  CheckCompressed(packed);
  if (StringExtensions::DeCompression(packed) != text) std::abort();
  packed = StringExtensions::Compression(input.substr(0, 4096));
  CheckCompressed(packed);
  (void)StringExtensions::DeCompression(packed);
  return 0;
}
