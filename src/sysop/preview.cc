#include "sysop/preview.h"

#include <cstdint>
#include <optional>

#include "console/renderer.h"
#include "host/letter_case.h"
#include "text/cp437.h"
#include "text/escape.h"

namespace vella::sysop {
namespace {

enum class CodeKind { kNone, kClear, kPause, kColour };

struct Code {
  CodeKind kind = CodeKind::kNone;
  size_t length = 0;
  uint8_t attribute = 0;
};

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

// The code that starts at `text[at]`, if one does.
Code CodeAt(std::string_view text, size_t at) {
  std::string_view rest = text.substr(at);
  if (rest.size() >= 5 && host::EqualsIgnoringCase(rest.substr(0, 5), "@CLS@"))
    return {CodeKind::kClear, 5, 0};
  if (rest.size() >= 7 && host::EqualsIgnoringCase(rest.substr(0, 7), "@PAUSE@"))
    return {CodeKind::kPause, 7, 0};
  if (rest.size() >= 4 && rest[0] == '@' && rest[3] == '@') {
    std::optional<int> high = HexDigit(rest[1]), low = HexDigit(rest[2]);
    if (high && low) return {CodeKind::kColour, 4, static_cast<uint8_t>(*high << 4 | *low)};
  }
  return {};
}

}  // namespace

std::string PreviewText(std::string_view display_file, bool colour, bool linux_console) {
  std::string out;
  std::optional<uint8_t> attribute;  // none: the terminal's own colours
  bool shown = false;                // the colours in effect are on the terminal
  for (size_t at = 0; at < display_file.size();) {
    Code code = CodeAt(display_file, at);
    if (code.kind == CodeKind::kColour) {
      attribute = code.attribute;
      shown = false;
    } else if (code.kind == CodeKind::kClear && colour) {
      out += "\x1b[0m\x1b[H\x1b[2J";
      shown = false;
    }
    if (code.kind != CodeKind::kNone) {
      at += code.length;
      continue;
    }
    char byte = display_file[at++];
    if (byte == '\r' && at < display_file.size() && display_file[at] == '\n') continue;
    if (byte == '\n') {
      // The next line starts in the terminal's colours, however it scrolls.
      if (colour && attribute) out += "\x1b[0m";
      shown = false;
      out += '\n';
      continue;
    }
    if (colour && attribute && !shown) out += PcColorSequence(*attribute, linux_console);
    shown = true;
    AppendCp437AsUtf8(out, static_cast<uint8_t>(byte));
  }
  if (colour && attribute && shown) out += "\x1b[0m";
  return out;
}

std::string PcboardForm(std::string_view display_file) {
  std::string out;
  for (size_t at = 0; at < display_file.size();) {
    Code code = CodeAt(display_file, at);
    if (code.kind == CodeKind::kColour) {
      out += "@X";
      out += kHexDigits[code.attribute >> 4];
      out += kHexDigits[code.attribute & 15];
    } else if (code.kind == CodeKind::kNone || code.kind == CodeKind::kClear) {
      size_t length = code.kind == CodeKind::kNone ? 1 : code.length;
      out.append(display_file.substr(at, length));
      at += length;
      continue;
    }
    at += code.length;
  }
  return out;
}

}  // namespace vella::sysop
