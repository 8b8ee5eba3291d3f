#include "text/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace vella {
namespace {

using namespace std::string_literals;

TEST(EscapeTest, RecordAndHostBytesShowAndEncodeSafely) {
  struct Case {
    std::string bytes;
    const char* visible_cp437;
    const char* json_cp437;
    const char* visible_host;
    const char* json_host;
  };
  const Case cases[] = {
      {"C:\\BBS", "C:\\BBS", "\"C:\\\\BBS\"", "C:\\BBS", "\"C:\\\\BBS\""},
      {"\x1b[2J", "\xE2\x90\x9B[2J", "\"\\u001B[2J\"", "\\x1B[2J", "\"\\u001B[2J\""},
      {"\0\x7F"s, "\xE2\x90\x80\xE2\x90\xA1", "\"\\u0000\\u007F\"", "\\x00\\x7F",
       "\"\\u0000\\u007F\""},
      {"\x82\xFF", "\xC3\xA9\xC2\xA0", "\"\xC3\xA9\xC2\xA0\"", "\\x82\\xFF",
       "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xC2\x9B", "\xE2\x94\xAC\xC2\xA2", "\"\xE2\x94\xAC\xC2\xA2\"", "\\xC2\\x9B",
       "\"\\u009B\""},  // UTF-8's CSI
      {"caf\xC3\xA9", "caf\xE2\x94\x9C\xE2\x8C\x90", "\"caf\xE2\x94\x9C\xE2\x8C\x90\"",
       "caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"\"q\"", "\"q\"", "\"\\\"q\\\"\"", "\"q\"", "\"\\\"q\\\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.visible_host);
    EXPECT_EQ(VisibleCp437(c.bytes), c.visible_cp437);
    EXPECT_EQ(JsonCp437(c.bytes), c.json_cp437);
    EXPECT_EQ(VisibleHost(c.bytes), c.visible_host);
    EXPECT_EQ(JsonHost(c.bytes), c.json_host);
    EXPECT_EQ(VisibleHost(VisibleHost(c.bytes)), VisibleHost(c.bytes));
  }
}

TEST(EscapeTest, AsciiJsonEscapesEveryCharacterBeyondAscii) {
  EXPECT_EQ(AsciiJson(JsonCp437("caf\x82 \x1b")), "\"caf\\u00E9 \\u001B\"");
  EXPECT_EQ(AsciiJson(JsonHost("\xF0\x9F\x98\x80")), "\"\\uD83D\\uDE00\"");  // a pair
  EXPECT_EQ(AsciiJson("[\"\\\"\"]"), "[\"\\\"\"]");
}

}  // namespace
}  // namespace vella
