#include "console/terminal_replies.h"

#include <gtest/gtest.h>

namespace vella {
namespace {

TEST(TerminalRepliesTest, AnswersAreTakenOutOfTheKeys) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<int> style;
    bool attributes;
    std::string keys;  // what stays
  };
  const Case cases[] = {
      {"xterm's steady block", "\x1bP1$r2 q\x1b\\\x1b[?64;1;2;22c", 2, true, ""},
      {"an older xterm's swapped flag", "\x1bP0$r4 q\x1b\\", 4, false, ""},
      {"a style of two digits", "\x1bP1$r12 q\x1b\\", 12, false, ""},
      {"not known: attributes only", "\x1bP0$r\x1b\\\x1b[?1;2c", std::nullopt, true, ""},
      {"no DECRQSS at all", "\x1b[?62;c", std::nullopt, true, ""},
      {"keys around the answers", "ab\x1bP1$r6 q\x1b\\c\x1b[A\x1b[?6cd", 6, true, "abc\x1b[Ad"},
      {"cut short: left for later", "x\x1bP1$r2 q\x1b", std::nullopt, false, "x\x1bP1$r2 q\x1b"},
      {"attributes cut short", "\x1b[?64;1", std::nullopt, false, "\x1b[?64;1"},
      {"Alt and P is a key", "\x1bPx", std::nullopt, false, "\x1bPx"},
      {"another setting's answer", "\x1bP1$r0m\x1b\\k", std::nullopt, false, "k"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.bytes;
    TerminalReplies replies;
    TakeReplies(bytes, replies);
    EXPECT_EQ(replies.cursor_style, c.style);
    EXPECT_EQ(replies.attributes, c.attributes);
    EXPECT_EQ(bytes, c.keys);
  }
}

}  // namespace
}  // namespace vella
