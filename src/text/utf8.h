// UTF-8, decoded and encoded by one rule for typed keys, names from this
// machine and everything the programs write.
#ifndef VELLA_TEXT_UTF8_H_
#define VELLA_TEXT_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vella {

struct Utf8Character {
  char32_t code_point = 0;  // when valid
  // Valid: the sequence's length. Otherwise the bytes that belong to no
  // character (at least one): the longest start of a sequence that could
  // still have been one.
  size_t length = 0;
  bool valid = false;
  // Not valid only because `text` ends before the sequence does.
  bool cut_short = false;
};

// The character at the start of `text`, which is not empty. Overlong forms,
// surrogates and code points beyond U+10FFFF are not valid.
Utf8Character DecodeUtf8(std::string_view text);

constexpr bool IsUtf8Continuation(uint8_t byte) { return byte >= 0x80 && byte <= 0xBF; }

// Appends `c` to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace vella

#endif  // VELLA_TEXT_UTF8_H_
