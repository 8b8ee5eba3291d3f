// What a terminal answers when asked about itself: its cursor style
// (DECRQSS for DECSCUSR) and, asked last, its device attributes (DA1),
// which every terminal answers, so once they are in nothing more will come.
// The answers arrive among the keys and are taken out of them.
#ifndef VELLA_CONSOLE_TERMINAL_REPLIES_H_
#define VELLA_CONSOLE_TERMINAL_REPLIES_H_

#include <optional>
#include <string>
#include <string_view>

namespace vella {

// The cursor style's question, then the attributes'.
inline constexpr std::string_view kAskCursorStyle = "\x1bP$q q\x1b\\\x1b[c";

struct TerminalReplies {
  std::optional<int> cursor_style;  // the DECSCUSR number it reported
  bool attributes = false;          // its device attributes came
};

// Takes every whole answer out of `bytes` into `replies`; the rest, keys
// and anything cut short, stays in order.
void TakeReplies(std::string& bytes, TerminalReplies& replies);

}  // namespace vella

#endif  // VELLA_CONSOLE_TERMINAL_REPLIES_H_
