// A reply typed to a prompt, parsed into the one item it must hold: a text
// or a 32-bit number. Pure: the prompts do the asking again.
#ifndef VELLA_CONSOLE_REPLY_H_
#define VELLA_CONSOLE_REPLY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vella {

// The reply's item: leading blanks skipped; a quoted text up to the next
// double quote (or the end), after which only blanks may stand; otherwise
// the text without its trailing blanks, in which a comma is refused. No
// value when the reply is refused.
std::optional<std::string> ReplyItem(std::string_view reply);

enum class NumberReplyStatus {
  kAccepted,
  kRefused,   // no item, not a number, or a number followed by other text
  kOverflow,  // a number whose whole value lies outside the 32-bit range
};

struct NumberReply {
  NumberReplyStatus status = NumberReplyStatus::kRefused;
  int32_t value = 0;
};

// An empty item is 0. Otherwise: an optional sign, then decimal digits with
// an optional fraction and exponent (E or D), or &H and hexadecimal digits,
// or &O or & and octal digits; then at most one of % & ! #. A fraction is
// rounded to the nearest whole number, a half to the even one; the rounded
// value must lie within -2147483648 to 2147483647, however far outside it
// the number is.
NumberReply ParseNumberReply(std::string_view reply);

}  // namespace vella

#endif  // VELLA_CONSOLE_REPLY_H_
