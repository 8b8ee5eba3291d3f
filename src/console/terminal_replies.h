// What a terminal answers when asked about itself: its cursor style
// (DECRQSS for DECSCUSR) and, asked last, its device attributes (DA1),
// which every terminal answers, so once they are in nothing more will come.
// The answers arrive among the keys, split across reads or late, and are
// taken out of them wherever they stand.
#ifndef VELLA_CONSOLE_TERMINAL_REPLIES_H_
#define VELLA_CONSOLE_TERMINAL_REPLIES_H_

#include <cstddef>
#include <optional>
#include <string_view>

namespace vella {

// The cursor style's question, then the attributes'.
inline constexpr std::string_view kAskCursorStyle = "\x1bP$q q\x1b\\\x1b[c";

struct TerminalReplies {
  std::optional<int> cursor_style;  // the DECSCUSR number it reported
  bool attributes = false;          // its device attributes came
};

// What stands at the front of the input, as far as the answers go.
enum class ReplyScan {
  kNone,        // no answer: a key
  kMaybe,       // ESC, ESC P or ESC [ alone: an answer's start or a key's
  kIncomplete,  // an answer so far, all of the input: the rest is to come
  kWhole,       // a whole answer, `length` bytes
  kBroken,      // the start of an answer that broke off after `length`
                // bytes (or ran past its bound): the terminal's, not keys
};

struct FrontReply {
  ReplyScan scan = ReplyScan::kNone;
  size_t length = 0;
};

// Looks at the answer at the front of `bytes`; a whole one's news goes into
// `replies`. An answer is bounded: none is longer than a few dozen bytes.
FrontReply ScanReply(std::string_view bytes, TerminalReplies& replies);

}  // namespace vella

#endif  // VELLA_CONSOLE_TERMINAL_REPLIES_H_
