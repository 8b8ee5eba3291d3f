#include "console/terminal_replies.h"

#include <gtest/gtest.h>

#include <string>

namespace vella {
namespace {

TEST(TerminalRepliesTest, TheAnswerAtTheFrontIsTold) {
  using enum ReplyScan;
  struct Case {
    const char* name;
    std::string bytes;
    ReplyScan scan;
    size_t length;
    std::optional<int> style;
    bool attributes;
  };
  const Case cases[] = {
      {"xterm's steady block", "\x1bP1$r2 q\x1b\\x", kWhole, 10, 2, false},
      {"an older xterm's swapped flag", "\x1bP0$r4 q\x1b\\", kWhole, 10, 4, false},
      {"a style of two digits", "\x1bP1$r12 q\x1b\\", kWhole, 11, 12, false},
      {"not known", "\x1bP0$r\x1b\\k", kWhole, 7, std::nullopt, false},
      {"another setting's answer", "\x1bP1$r0m\x1b\\k", kWhole, 9, std::nullopt, false},
      {"attributes", "\x1b[?64;1;2;22cd", kWhole, 13, std::nullopt, true},
      {"a lone Escape", "\x1b", kMaybe, 1, std::nullopt, false},
      {"Alt and P, or the start", "\x1bP", kMaybe, 2, std::nullopt, false},
      {"a CSI key, or the start", "\x1b[", kMaybe, 2, std::nullopt, false},
      {"Alt and P and a letter", "\x1bPx", kNone, 0, std::nullopt, false},
      {"a cursor key", "\x1b[A", kNone, 0, std::nullopt, false},
      {"a letter", "a\x1b[?6c", kNone, 0, std::nullopt, false},
      {"cut short in the style", "\x1bP1$r2 ", kIncomplete, 7, std::nullopt, false},
      {"cut short before the terminator's end", "\x1bP1$r2 q\x1b", kIncomplete, 9, std::nullopt,
       false},
      {"attributes cut short", "\x1b[?64;1", kIncomplete, 7, std::nullopt, false},
      {"unterminated, then keys", "\x1bP1$r2 qone", kBroken, 8, std::nullopt, false},
      {"unterminated, then the attributes", "\x1bP1$r2 q\x1b[?6c", kBroken, 8, std::nullopt, false},
      {"attributes broken off by a key", "\x1b[?64;x", kBroken, 6, std::nullopt, false},
      {"attributes past their bound", "\x1b[?" + std::string(60, '1') + "c", kBroken, 51,
       std::nullopt, false},
      {"a setting past its bound", "\x1bP1$r" + std::string(60, '1') + " q\x1b\\", kBroken, 53,
       std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalReplies replies;
    FrontReply front = ScanReply(c.bytes, replies);
    EXPECT_EQ(front.scan, c.scan);
    EXPECT_EQ(front.length, c.length);
    EXPECT_EQ(replies.cursor_style, c.style);
    EXPECT_EQ(replies.attributes, c.attributes);
  }
}

}  // namespace
}  // namespace vella
