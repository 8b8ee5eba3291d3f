/*
 * Turns one typed reply into a text or a 32-bit number. ReplyItem isolates the single item or
 * refuses the reply; ParseNumberReply takes that item and walks it once from left to right with
 * one index, through sign, digits, exponent and suffix. Decimal and based numbers both end as an
 * unsigned magnitude, and the sign and range are applied only after that. Decimals stay strings of
 * digits until rounded, so no floating-point error enters.
 */
#include "console/reply.h"

#include <algorithm>

#include "host/letter_case.h"
#include "text/blanks.h"

namespace vella {
namespace {

constexpr uint64_t kMostNegative = uint64_t{1} << 31;  // the magnitude of -2147483648
constexpr int64_t kExponentLimit = 1'000'000;          // far beyond any 32-bit value

using host::UpperAtoZ;

bool IsDigit(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0' < base;
  return base == 16 && UpperAtoZ(c) >= 'A' && UpperAtoZ(c) <= 'F';
}

// Expects a character that IsDigit has already accepted; it checks nothing itself.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return UpperAtoZ(c) - 'A' + 10;
}

// The magnitude of a number in scientific form: 0.`digits` times ten to the
// `point`, rounded to a whole number, a half to the even one. No value when
// it needs more than 10 digits.
std::optional<uint64_t> RoundedMagnitude(std::string digits, int64_t point) {
  size_t lead = digits.find_first_not_of('0');
  // Zero returns before point is looked at, so 0E99 is 0 and not an overflow.
  if (lead == std::string::npos) return 0;
  digits.erase(0, lead);
  point -= static_cast<int64_t>(lead);
  digits.erase(digits.find_last_not_of('0') + 1);
  // The first digit is now nonzero, so a point above 10 means at least ten to the tenth: 1E10
  // comes in as digit 1 with point 11.
  if (point > 10) return std::nullopt;
  if (point < 0) return 0;  // below 0.1
  size_t whole_digits = static_cast<size_t>(point);
  uint64_t whole = 0;
  for (size_t i = 0; i < whole_digits; ++i)
    whole = whole * 10 + (i < digits.size() ? static_cast<uint64_t>(digits[i] - '0') : 0);
  if (whole_digits < digits.size()) {
    char first = digits[whole_digits];
    bool more = whole_digits + 1 < digits.size();  // trailing zeros are gone: more is not zero
    // 98.5 arrives as digits 985 with point 2: whole is 98, the 5 has nothing after it and 98 is
    // even, so it stays. 99.5 goes up to 100.
    if (first > '5' || (first == '5' && (more || whole % 2 == 1))) ++whole;
  }
  return whole;
}

}  // namespace

std::optional<std::string> ReplyItem(std::string_view reply) {
  std::string_view item = TrimBlanks(reply);
  if (item.empty() || item.front() != '"') {
    if (item.find(',') != std::string_view::npos) return std::nullopt;
    return std::string(item);
  }
  // A quote left open keeps the blanks typed after it.
  std::string_view quoted = reply.substr(reply.find('"') + 1);
  size_t close = quoted.find('"');
  if (close == std::string_view::npos) return std::string(quoted);
  if (!TrimBlanks(quoted.substr(close + 1)).empty()) return std::nullopt;
  return std::string(quoted.substr(0, close));
}

NumberReply ParseNumberReply(std::string_view reply) {
  std::optional<std::string> item = ReplyItem(reply);
  if (!item) return {};
  const std::string& s = *item;
  if (s.empty()) return {NumberReplyStatus::kAccepted, 0};
  size_t i = 0;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';

  std::optional<uint64_t> magnitude;
  if (i < s.size() && s[i] == '&') {
    ++i;
    int base = 8;
    if (i < s.size() && UpperAtoZ(s[i]) == 'H') {
      base = 16;
      ++i;
    } else if (i < s.size() && UpperAtoZ(s[i]) == 'O') {
      ++i;
    }
    size_t first = i;
    uint64_t value = 0;
    // The cap keeps a long run of digits from wrapping round to a small value, yet lies well above
    // the 32-bit range, so the overflow is still seen below.
    for (; i < s.size() && IsDigit(s[i], base); ++i)
      value = std::min<uint64_t>(value * static_cast<uint64_t>(base) + DigitValue(s[i]),
                                 uint64_t{1} << 40);
    if (i == first) return {};
    magnitude = value;
  } else {
    std::string digits;
    // Counts the digits before the decimal point; the exponent then shifts it. 1.5E+1 gives digits
    // 15 and point 1 + 1 = 2, hence 15.
    int64_t point = 0;
    for (; i < s.size() && IsDigit(s[i], 10); ++i, ++point) digits += s[i];
    if (i < s.size() && s[i] == '.')
      for (++i; i < s.size() && IsDigit(s[i], 10); ++i) digits += s[i];
    if (digits.empty()) return {};
    if (i < s.size() && (UpperAtoZ(s[i]) == 'E' || UpperAtoZ(s[i]) == 'D')) {
      ++i;
      bool exponent_negative = false;
      if (i < s.size() && (s[i] == '+' || s[i] == '-')) exponent_negative = s[i++] == '-';
      size_t first = i;
      int64_t exponent = 0;
      for (; i < s.size() && IsDigit(s[i], 10); ++i)
        exponent = std::min(exponent * 10 + (s[i] - '0'), kExponentLimit);
      if (i == first) return {};
      point += exponent_negative ? -exponent : exponent;
    }
    magnitude = RoundedMagnitude(std::move(digits), point);
  }
  if (i < s.size() && (s[i] == '%' || s[i] == '&' || s[i] == '!' || s[i] == '#')) ++i;
  // Leftover text refuses the reply before the range is tested, so an oversized number followed by
  // letters is refused, not an overflow.
  if (i != s.size()) return {};

  // Tested after rounding: 2147483647.5 becomes 2147483648 and overflows, while -2147483648.5
  // rounds to the even -2147483648 and fits.
  if (!magnitude || *magnitude > kMostNegative || (!negative && *magnitude == kMostNegative))
    return {NumberReplyStatus::kOverflow, 0};
  int64_t value = static_cast<int64_t>(*magnitude);
  return {NumberReplyStatus::kAccepted, static_cast<int32_t>(negative ? -value : value)};
}

}  // namespace vella
