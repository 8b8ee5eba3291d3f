#include "console/terminal_replies.h"

#include <utility>

namespace vella {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the answer that starts `bytes`, or 0 when none does.
size_t Reply(std::string_view bytes, TerminalReplies& replies) {
  // ESC P 1 $ r <number> SP q ESC \ (0 for a question it does not know;
  // some older xterms swap the two).
  if (bytes.starts_with("\x1bP0$r") || bytes.starts_with("\x1bP1$r")) {
    size_t end = bytes.find("\x1b\\", 5);
    if (end == std::string_view::npos) return 0;
    std::string_view setting = bytes.substr(5, end - 5);
    size_t digits = 0;
    while (digits < setting.size() && digits < 2 && IsDigit(setting[digits])) ++digits;
    if (digits > 0 && setting.substr(digits) == " q") {
      int style = 0;
      for (char c : setting.substr(0, digits)) style = style * 10 + (c - '0');
      replies.cursor_style = style;
    }
    return end + 2;
  }
  // ESC [ ? <numbers and semicolons> c
  if (bytes.starts_with("\x1b[?")) {
    size_t i = 3;
    while (i < bytes.size() && (IsDigit(bytes[i]) || bytes[i] == ';')) ++i;
    if (i == bytes.size() || bytes[i] != 'c') return 0;
    replies.attributes = true;
    return i + 1;
  }
  return 0;
}

}  // namespace

void TakeReplies(std::string& bytes, TerminalReplies& replies) {
  std::string rest;
  for (size_t i = 0; i < bytes.size();) {
    size_t length = bytes[i] == '\x1b' ? Reply(std::string_view(bytes).substr(i), replies) : 0;
    if (length == 0) {
      rest += bytes[i++];
    } else {
      i += length;
    }
  }
  bytes = std::move(rest);
}

}  // namespace vella
