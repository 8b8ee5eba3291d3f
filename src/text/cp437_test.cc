#include "text/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace vella {
namespace {

TEST(Cp437Test, Utf8ToCp437TakesOnlyWhatThePageHas) {
  std::string out;
  EXPECT_TRUE(Utf8ToCp437("caf\xC3\xA9 \xE2\x95\x94\xE2\x98\xBA", out));
  EXPECT_EQ(out, "caf\x82 \xC9\x01");
  for (const char* refused :
       {"\x1b", "\t", "\x7f", "\xE2\x82\xAC", "\xC3", "\xC0\xAF", "\xED\xA0\x80"}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(Utf8ToCp437(refused, out));
  }
}

TEST(Cp437Test, Utf8InEachCharsetNeverSendsAC1Byte) {
  // é (in Latin-1 and the page), ╔ (only the page), ␛ (a control picture),
  // € (Latin-9 only), 日 (none of them), then a colour sequence and a line end.
  const std::string text = "\xC3\xA9\xE2\x95\x94\xE2\x90\x9B\xE2\x82\xAC\xE6\x97\xA5\x1b[0m\n";
  struct Case {
    Charset charset;
    std::string shown;
  };
  const Case cases[] = {
      {Charset::kUtf8, text},
      {Charset::kLatin1, "\xE9+^[??\x1b[0m\n"},
      {Charset::kLatin9, "\xE9+^[\xA4?\x1b[0m\n"},
      {Charset::kAscii, "e+^[??\x1b[0m\n"},
      {Charset::kCp437, "\x82\xC9^[??\x1b[0m\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.charset));
    EXPECT_EQ(Utf8InCharset(text, c.charset), c.shown);
  }
  // Every character the page has, and a C1 control that slipped through.
  std::string all = "\xC2\x9B";
  for (int byte = 0; byte < 0x100; ++byte)
    AppendCp437(all, static_cast<uint8_t>(byte), Charset::kUtf8);
  for (Charset charset : {Charset::kLatin1, Charset::kLatin9, Charset::kAscii}) {
    SCOPED_TRACE(static_cast<int>(charset));
    for (char byte : Utf8InCharset(all, charset)) {
      auto value = static_cast<uint8_t>(byte);
      EXPECT_FALSE(value >= 0x80 && value < 0xA0) << int{value};
      if (charset == Charset::kAscii) {
        EXPECT_LT(value, 0x80);
      }
    }
  }
}

}  // namespace
}  // namespace vella
