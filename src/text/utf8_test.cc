#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace vella {
namespace {

TEST(Utf8Test, DecodesOneCharacterOrTellsHowManyBytesBelongToNone) {
  struct Case {
    const char* bytes;
    bool valid;
    char32_t code_point;
    size_t length;
    bool cut_short;
  };
  const Case cases[] = {
      {"A", true, U'A', 1, false},
      {"\xC3\xA9x", true, U'é', 2, false},
      {"\xE2\x95\x94", true, U'╔', 3, false},
      {"\xF4\x8F\xBF\xBF", true, U'\U0010FFFF', 4, false},
      {"\xE2\x95", false, 0, 2, true},  // more may follow
      {"\xF0", false, 0, 1, true},
      {"\x80", false, 0, 1, false},              // a continuation alone
      {"\xC0\xAF", false, 0, 1, false},          // overlong
      {"\xE0\x80\x80", false, 0, 1, false},      // overlong
      {"\xED\xA0\x80", false, 0, 1, false},      // a surrogate
      {"\xF4\x90\x80\x80", false, 0, 1, false},  // beyond U+10FFFF
      {"\xF5\x80", false, 0, 1, false},
      {"\xE2\x95x", false, 0, 2, false},  // cut by another character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Utf8Character decoded = DecodeUtf8(c.bytes);
    EXPECT_EQ(decoded.valid, c.valid);
    if (c.valid) {
      EXPECT_EQ(decoded.code_point, c.code_point);
    }
    EXPECT_EQ(decoded.length, c.length);
    EXPECT_EQ(decoded.cut_short, c.cut_short);
  }
  for (char32_t c : {U'A', U'\u07FF', U'\uFFFD', U'\U0001F600'}) {
    std::string encoded;
    AppendUtf8(encoded, c);
    Utf8Character decoded = DecodeUtf8(encoded);
    EXPECT_TRUE(decoded.valid);
    EXPECT_EQ(decoded.code_point, c);
    EXPECT_EQ(decoded.length, encoded.size());
  }
}

}  // namespace
}  // namespace vella
