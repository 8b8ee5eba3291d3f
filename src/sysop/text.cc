/*
 * Turns record bytes, read as code page 437, and host bytes, read as UTF-8, into printable text or
 * JSON literals, and UTF-8 back into code page bytes. The record side maps byte by byte through
 * Cp437Character; the host side steps by the length DecodeUtf8 reports. Where decoding fails,
 * VisibleHost and JsonHost use up one byte and go on, while Utf8ToCp437 gives up.
 */
#include "sysop/text.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "console/cp437.h"

namespace vella::sysop {
namespace {

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// The code point of the UTF-8 sequence at `text[at]` and its length; none
// when the bytes there are not one (overlong, surrogate, cut short).
std::optional<std::pair<char32_t, size_t>> DecodeUtf8(std::string_view text, size_t at) {
  uint8_t lead = static_cast<uint8_t>(text[at]);
  if (lead < 0x80) return std::pair<char32_t, size_t>(lead, 1);
  // 0x80 to 0xC1 get 0: continuation bytes, and leads that could only start an overlong form. 0xF5
  // and above come out as 3, so the next line refuses them by value.
  size_t length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead >= 0xF5 || at + length > text.size()) return std::nullopt;
  // Keeps the lead's payload bits: 0xC3 & 0x1F is 3, and with 0xA9 that makes (3 << 6) | 0x29 =
  // 0xE9, "é".
  char32_t c = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    uint8_t next = static_cast<uint8_t>(text[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  constexpr char32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLowest[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return std::nullopt;
  return std::pair<char32_t, size_t>(c, length);
}

void AppendHexByte(std::string& out, uint8_t byte) {
  constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 15];
}

void AppendJson(std::string& out, char32_t c) {
  if (c == '"' || c == '\\') {
    out += '\\';
    out += static_cast<char>(c);
  } else if (IsControl(c)) {
    constexpr char kDigits[] = "0123456789abcdef";
    out += "\\u00";
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  } else {
    AppendUtf8(out, c);
  }
}

// Record bytes as characters: the code page's glyphs above the control
// range, the control codes themselves below it.
char32_t Cp437Character(uint8_t byte) {
  // Control codes skip the glyph table so that callers can still tell ESC from the arrow drawn for
  // 0x1B.
  return byte < 0x20 || byte == 0x7F ? byte : Cp437ToUnicode(byte);
}

}  // namespace

std::string VisibleCp437(std::string_view bytes) {
  std::string out;
  for (char byte : bytes) {
    char32_t c = Cp437Character(static_cast<uint8_t>(byte));
    if (c == 0x7F) {
      AppendUtf8(out, U'␡');
    } else if (c < 0x20) {
      // The pictures stand in the order of the codes: 0x1B gives U+241B.
      AppendUtf8(out, U'␀' + c);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

std::string VisibleHost(std::string_view bytes) {
  std::string out;
  for (size_t at = 0; at < bytes.size();) {
    auto decoded = DecodeUtf8(bytes, at);
    if (!decoded || IsControl(decoded->first)) {
      // A decoded C1 control is two bytes and both are written out; a bad byte goes alone, so a
      // valid sequence right after it is still recognised.
      size_t length = decoded ? decoded->second : 1;
      for (size_t i = 0; i < length; ++i) AppendHexByte(out, static_cast<uint8_t>(bytes[at + i]));
      at += length;
      continue;
    }
    out.append(bytes.substr(at, decoded->second));
    at += decoded->second;
  }
  return out;
}

std::string JsonCp437(std::string_view bytes) {
  std::string out = "\"";
  for (char byte : bytes) AppendJson(out, Cp437Character(static_cast<uint8_t>(byte)));
  return out + "\"";
}

std::string JsonHost(std::string_view bytes) {
  std::string out = "\"";
  for (size_t at = 0; at < bytes.size();) {
    auto decoded = DecodeUtf8(bytes, at);
    AppendJson(out, decoded ? decoded->first : U'\uFFFD');
    at += decoded ? decoded->second : 1;
  }
  return out + "\"";
}

// `cp437` is emptied first, so `utf8` must not view it; on false it holds what was converted
// before the refusal.
bool Utf8ToCp437(std::string_view utf8, std::string& cp437) {
  cp437.clear();
  for (size_t at = 0; at < utf8.size();) {
    auto decoded = DecodeUtf8(utf8, at);
    if (!decoded) return false;
    std::optional<uint8_t> byte = UnicodeToCp437(decoded->first);
    if (!byte) return false;
    cp437 += static_cast<char>(*byte);
    at += decoded->second;
  }
  return true;
}

}  // namespace vella::sysop
