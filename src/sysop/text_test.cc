/*
 * Runs the same bytes through the record and host renderings side by side, since one input reads
 * differently as code page 437 and as UTF-8, then checks which UTF-8 text converts back to the
 * code page.
 */
#include "sysop/text.h"

#include <gtest/gtest.h>

#include <string>

namespace vella::sysop {
namespace {

using namespace std::string_literals;

TEST(TextTest, RecordAndHostBytesShowAndEncodeSafely) {
  struct Case {
    std::string bytes;
    const char* visible_cp437;
    const char* json_cp437;
    const char* visible_host;
    const char* json_host;
  };
  // 0xC2 0x9B shows the split: two glyphs as record bytes, a single C1 control as host text.
  const Case cases[] = {
      {"C:\\BBS", "C:\\BBS", "\"C:\\\\BBS\"", "C:\\BBS", "\"C:\\\\BBS\""},
      {"\x1b[2J", "\xE2\x90\x9B[2J", "\"\\u001b[2J\"", "\\x1b[2J", "\"\\u001b[2J\""},
      {"\0\x7F"s, "\xE2\x90\x80\xE2\x90\xA1", "\"\\u0000\\u007f\"", "\\x00\\x7f",
       "\"\\u0000\\u007f\""},
      {"\x82\xFF", "\xC3\xA9\xC2\xA0", "\"\xC3\xA9\xC2\xA0\"", "\\x82\\xff",
       "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xC2\x9B", "\xE2\x94\xAC\xC2\xA2", "\"\xE2\x94\xAC\xC2\xA2\"", "\\xc2\\x9b",
       "\"\\u009b\""},  // UTF-8's CSI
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
    // Rendering twice changes nothing, because the first pass leaves only printable characters and
    // backslashes are not escaped.
    EXPECT_EQ(VisibleHost(VisibleHost(c.bytes)), VisibleHost(c.bytes));
  }
}

TEST(TextTest, Utf8ToCp437TakesOnlyWhatThePageHas) {
  std::string out;
  EXPECT_TRUE(Utf8ToCp437("caf\xC3\xA9 \xE2\x95\x94\xE2\x98\xBA", out));
  EXPECT_EQ(out, "caf\x82 \xC9\x01");
  // In turn: three control characters, the euro sign, a sequence cut short, an overlong slash and
  // a surrogate.
  for (const char* refused :
       {"\x1b", "\t", "\x7f", "\xE2\x82\xAC", "\xC3", "\xC0\xAF", "\xED\xA0\x80"}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(Utf8ToCp437(refused, out));
  }
}

}  // namespace
}  // namespace vella::sysop
