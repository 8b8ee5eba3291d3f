/*
 * Two tables drive the checks of ReplyItem and ParseNumberReply: each row pairs a typed reply with
 * the outcome it must give, and a loop runs the rows one by one. The rows don't depend on each
 * other, so a new one can go anywhere in its table. The number rows crowd around the edges: ties
 * in rounding, both ends of the 32-bit range, and digits or exponents too long for the parser's
 * integers.
 */
#include "console/reply.h"

#include <gtest/gtest.h>

#include <string>

namespace vella {
namespace {

constexpr auto kAccepted = NumberReplyStatus::kAccepted;
constexpr auto kRefused = NumberReplyStatus::kRefused;
constexpr auto kOverflow = NumberReplyStatus::kOverflow;

TEST(ReplyTest, TextItems) {
  struct Case {
    const char* reply;
    // No value means refused, which is not the same as an empty text: a blank reply is accepted as
    // "".
    std::optional<std::string> item;
  };
  // A comma refuses a bare text but is kept inside quotes. After the closing quote even a lone
  // comma refuses the reply.
  const Case cases[] = {
      {"", ""},
      {"    ", ""},
      {"  Vella BBS  ", "Vella BBS"},
      {"Smith, John", std::nullopt},
      {"\"Smith, John\"", "Smith, John"},
      {"  \"  Smith, John  \"   ", "  Smith, John  "},
      {"\"Smith\" John", std::nullopt},
      {"\"Smith\",", std::nullopt},
      {"\"no closing quote, to the end ", "no closing quote, to the end "},
      {"\"\"", ""},
      {"O\"Brien", "O\"Brien"},  // a quote inside the text is text
      {"a,", std::nullopt},
      {",", std::nullopt},
      {"\ttab\t", "\ttab\t"},  // only blanks are trimmed
      {"c:\\wc30\\disp\\", "c:\\wc30\\disp\\"},
      {"caf\x82 ", "caf\x82"},
  };
  for (const Case& c : cases) {
    // The brackets make leading and trailing blanks visible in a failure message.
    SCOPED_TRACE(std::string("[") + c.reply + "]");
    EXPECT_EQ(ReplyItem(c.reply), c.item);
  }
}

TEST(ReplyTest, Numbers) {
  struct Case {
    const char* reply;
    NumberReplyStatus status;
    int32_t value;
  };
  // 2.5000000000000000001 must give 3: held in a double it would be exactly 2.5 and round to 2.
  // The hexadecimal row with twenty F digits needs 80 bits, so it fails if the running value is
  // allowed to wrap. 0.000001E20 overflows only once its leading zeros are taken off the exponent:
  // point goes from 21 to 15, still above 10.
  const Case cases[] = {
      {"", kAccepted, 0},
      {"   ", kAccepted, 0},
      {"  42  ", kAccepted, 42},
      {"12abc", kRefused, 0},
      {"abc", kRefused, 0},
      {"12 34", kRefused, 0},
      {"12,34", kRefused, 0},
      {"- 5", kRefused, 0},
      {"-", kRefused, 0},
      {".", kRefused, 0},
      {"1E", kRefused, 0},
      {"1.2.3", kRefused, 0},
      {"5%%", kRefused, 0},
      {"&", kRefused, 0},
      {"&H", kRefused, 0},
      {"&8", kRefused, 0},
      {"&HFG", kRefused, 0},
      {"99.5", kAccepted, 100},
      {"98.5", kAccepted, 98},
      {"0.5", kAccepted, 0},
      {"1.5", kAccepted, 2},
      {"-2.5", kAccepted, -2},
      {"-3.5", kAccepted, -4},
      {"2.5000000000000000001", kAccepted, 3},
      {"0.49999999999999999999", kAccepted, 0},
      {".5", kAccepted, 0},
      {"7.", kAccepted, 7},
      {"+17", kAccepted, 17},
      {"-0", kAccepted, 0},
      {"007", kAccepted, 7},
      {"1E3", kAccepted, 1000},
      {"1e3", kAccepted, 1000},
      {"1D2", kAccepted, 100},
      {"1.5E+1", kAccepted, 15},
      {"25E-1", kAccepted, 2},
      {"35E-1", kAccepted, 4},
      {"1E-99999999999", kAccepted, 0},
      {"&HFF", kAccepted, 255},
      {"&hff", kAccepted, 255},
      {"&O17", kAccepted, 15},
      {"&17", kAccepted, 15},
      {"-&H10", kAccepted, -16},
      {"5%", kAccepted, 5},
      {"5&", kAccepted, 5},
      {"2.5!", kAccepted, 2},
      {"1E3#", kAccepted, 1000},
      {"&HFF&", kAccepted, 255},
      {"\"12\"", kAccepted, 12},
      {"2147483647", kAccepted, 2147483647},
      {"-2147483648", kAccepted, INT32_MIN},
      {"2147483647.5", kOverflow, 0},
      {"2147483646.5", kAccepted, 2147483646},
      {"-2147483648.5", kAccepted, INT32_MIN},
      {"2147483648", kOverflow, 0},
      {"-2147483649", kOverflow, 0},
      {"99999999999999999999", kOverflow, 0},
      {"1E10", kOverflow, 0},
      {"1E99999999999", kOverflow, 0},
      {"0.000001E20", kOverflow, 0},
      {"&H7FFFFFFF", kAccepted, 2147483647},
      {"&H80000000", kOverflow, 0},
      {"-&H80000000", kAccepted, INT32_MIN},
      {"&HFFFFFFFFFFFFFFFFFFFF", kOverflow, 0},
      {"&O20000000000", kOverflow, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.reply + "]");
    NumberReply got = ParseNumberReply(c.reply);
    EXPECT_EQ(got.status, c.status);
    // The value is compared for accepted replies alone, so the 0 in the refused and overflow rows
    // only fills the column.
    if (c.status == kAccepted) {
      EXPECT_EQ(got.value, c.value);
    }
  }
}

}  // namespace
}  // namespace vella
