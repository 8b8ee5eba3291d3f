#include "text/escape.h"

#include "text/cp437.h"
#include "text/utf8.h"

namespace vella {
namespace {

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

void AppendHex16(std::string& out, char32_t unit) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(unit >> shift) & 15];
}

void AppendJson(std::string& out, char32_t c) {
  if (c == '"' || c == '\\') {
    out += '\\';
    out += static_cast<char>(c);
  } else if (IsControl(c)) {
    AppendHex16(out, c);
  } else {
    AppendUtf8(out, c);
  }
}

// Record bytes as characters: the code page's glyphs above the control
// range, the control codes themselves below it.
char32_t Cp437Character(uint8_t byte) {
  return byte < 0x20 || byte == 0x7F ? byte : Cp437ToUnicode(byte);
}

}  // namespace

void AppendHexEscape(std::string& out, uint8_t byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 15];
}

std::string VisibleCp437(std::string_view bytes) {
  std::string out;
  for (char byte : bytes) {
    char32_t c = Cp437Character(static_cast<uint8_t>(byte));
    if (c == 0x7F) {
      AppendUtf8(out, U'␡');
    } else if (c < 0x20) {
      AppendUtf8(out, U'␀' + c);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  quoted.append(text).append("\"");
  return quoted;
}

std::string VisibleHost(std::string_view bytes) {
  std::string out;
  for (size_t at = 0; at < bytes.size();) {
    Utf8Character decoded = DecodeUtf8(bytes.substr(at));
    if (!decoded.valid || IsControl(decoded.code_point)) {
      for (size_t i = 0; i < decoded.length; ++i)
        AppendHexEscape(out, static_cast<uint8_t>(bytes[at + i]));
    } else {
      out.append(bytes.substr(at, decoded.length));
    }
    at += decoded.length;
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
    Utf8Character decoded = DecodeUtf8(bytes.substr(at));
    // Each byte that is not UTF-8 is one replacement character.
    AppendJson(out, decoded.valid ? decoded.code_point : U'\uFFFD');
    at += decoded.valid ? decoded.length : 1;
  }
  return out + "\"";
}

std::string AsciiJson(std::string_view json) {
  std::string out;
  for (size_t at = 0; at < json.size();) {
    Utf8Character decoded = DecodeUtf8(json.substr(at));
    char32_t c = decoded.valid ? decoded.code_point : U'\uFFFD';
    at += decoded.length;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x10000) {
      AppendHex16(out, c);
    } else {  // a surrogate pair
      AppendHex16(out, 0xD800 + ((c - 0x10000) >> 10));
      AppendHex16(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

}  // namespace vella
