#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/output.h"
#include "console/pc_keys.h"
#include "console/run_end.h"
#include "host/failure.h"
#include "support/console_fixture.h"

namespace vella {
namespace {

using host::milliseconds;
using namespace std::string_literals;

using KeyboardTest = ConsoleTest;

TEST_F(KeyboardTest, ReadKeyNeverWaits) {
  auto start = terminal.Now();
  EXPECT_EQ(ReadKey(), "");
  EXPECT_EQ(terminal.Now(), start);
  EXPECT_TRUE(terminal.raw);

  terminal.Type("a\x1b[D");
  EXPECT_EQ(ReadKey(), "a");
  EXPECT_EQ(ReadKey(), "\0K"s);
  EXPECT_EQ(ReadKey(), "");
  EXPECT_EQ(terminal.Now(), start);
}

TEST_F(KeyboardTest, ReadKeyTellsALoneEscapeOnlyAfterTheTimeout) {
  terminal.Type("\x1b");
  EXPECT_EQ(ReadKey(), "");
  EXPECT_TRUE(KeyWaiting());  // the start of a key: a timed wait ends for it
  terminal.Sleep(kEscapeTimeout);
  EXPECT_EQ(ReadKey(), "\x1b");
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(KeyboardTest, WaitCharYieldsTheScanCodeOnTheNextRead) {
  terminal.Type("\x1b[D", milliseconds(300));
  terminal.Type("\x1bOD\x1b[D");
  EXPECT_EQ(WaitChar(), '\0');
  EXPECT_EQ(WaitChar(), pc::kLeft.plain);
  EXPECT_EQ(WaitChar(), '\0');
  EXPECT_EQ(ReadKey(), "K");
  EXPECT_EQ(ReadKey(), "\0K"s);
}

TEST_F(KeyboardTest, WaitCharWaitsOutALoneEscape) {
  terminal.Type("\x1b", milliseconds(10));
  auto start = terminal.Now();
  EXPECT_EQ(WaitChar(), pc::kEscape);
  EXPECT_GE(terminal.Now() - start, milliseconds(10) + kEscapeTimeout);
  EXPECT_LT(terminal.Now() - start, milliseconds(10) + 2 * kEscapeTimeout);
}

TEST_F(KeyboardTest, WaitCharNeitherEchoesNorMovesTheCursor) {
  MoveCursor(18, 72);
  console.Flush();
  std::string shown = terminal.output;
  terminal.Type("y");
  EXPECT_EQ(WaitChar(), 'y');
  EXPECT_EQ(state().row, 18);
  EXPECT_EQ(state().column, 72);
  EXPECT_EQ(RowText(18), std::string(80, ' '));
  EXPECT_EQ(terminal.output, shown);
}

TEST_F(KeyboardTest, TheEndOfInputWhileAKeyIsAwaitedFails) {
  terminal.Type("q\x1b");
  terminal.EndInput();
  EXPECT_EQ(WaitChar(), 'q');
  EXPECT_EQ(WaitChar(), pc::kEscape);  // cut short by the end: no wait for the rest
  EXPECT_THROW(WaitChar(), Failure);
  EXPECT_THROW(ReadKey(), Failure);
}

TEST_F(KeyboardTest, ADroppedCharacterBeeps) {
  terminal.Type(
      "\xe2\x82\xac"
      "a");
  EXPECT_EQ(WaitChar(), 'a');
  EXPECT_EQ(state().bells, 1u);
}

TEST_F(KeyboardTest, TheScanCodeThreeIsNotCtrlC) {
  terminal.Type(std::string(1, '\0'));  // the PC's Ctrl+@: NUL, 3
  EXPECT_EQ(WaitChar(), '\0');
  EXPECT_EQ(WaitChar(), pc::kNulScanCode);
}

TEST_F(KeyboardTest, CtrlCInWaitCharEndsTheRun) {
  MoveCursor(18, 72);
  terminal.Type(
      "\x03"
      "abc");
  EXPECT_THROW(WaitChar(), RunEnd);
  EXPECT_EQ(RowText(18, 72, 78), "*Break*");
  EXPECT_EQ(state().row, 19);
  EXPECT_EQ(state().column, 1);
  EXPECT_EQ(ReadKey(), "");  // typed ahead: emptied
}

TEST_F(KeyboardTest, CtrlCInReadKeyIsAKey) {
  terminal.Type("\x03");
  EXPECT_EQ(ReadKey(), "\x03");
}

TEST_F(KeyboardTest, TermChoosesTheKeyTable) {
  host::FakeTerminal rxvt;
  rxvt.profile = host::ProfileOf({"TERM=rxvt-unicode"});
  Console rxvt_console(rxvt);
  ConsoleScope rxvt_scope(rxvt_console);
  rxvt.Type("\x1b[23~");
  EXPECT_EQ(ReadKey(), "\0T"s);  // Shift-F1, where xterm has F11
}

// The terminal's answers to the cursor style's question, however they
// arrive, are never keys, and the keys around them are all kept.
TEST_F(KeyboardTest, TheTerminalsAnswersAreNeverKeys) {
  const std::string style = "\x1bP1$r2 q\x1b\\";
  const std::string attributes = "\x1b[?64;1;22c";
  struct Chunk {
    std::string bytes;
    milliseconds after;
  };
  struct Case {
    const char* name;
    std::vector<Chunk> input;
    std::string keys;
    std::optional<int> style;
  };
  const Case cases[] = {
      {"in time",
       {{"ab" + style + attributes, milliseconds(0)}, {"c\r", milliseconds(5)}},
       "abc\r",
       2},
      {"late, split across reads",
       {{"ab", milliseconds(0)},
        {"\x1bP1$r2", milliseconds(400)},
        {" q\x1b\\" + attributes + "c\r", milliseconds(1000)}},
       "abc\r",
       2},
      {"the attributes split at the deadline",
       {{"ab" + style + "\x1b[?6", milliseconds(0)},
        {"4;1;22c", milliseconds(400)},
        {"c\r", milliseconds(5)}},
       "abc\r",
       2},
      {"answered twice",
       {{"ab" + style + attributes, milliseconds(0)},
        {style + attributes + "c\r", milliseconds(5)}},
       "abc\r",
       2},
      {"unterminated",
       {{"ab\x1bP1$r2 q" + attributes, milliseconds(0)}, {"c\r", milliseconds(5)}},
       "abc\r",
       std::nullopt},
      {"unterminated, keys right after it",
       {{"ab\x1bP1$r2 q", milliseconds(0)}, {"c\r", milliseconds(400)}},
       "abc\r",
       std::nullopt},
      {"split after its Escape",
       {{"ab\x1b", milliseconds(0)}, {"P1$r2 q\x1b\\c\r", milliseconds(10)}},
       "abc\r",
       2},
      {"the Escape key is a key still",
       {{"a\x1b", milliseconds(0)}, {"b\r", milliseconds(400)}},
       "a\x1b"
       "b\r",
       std::nullopt},
      {"Alt and P is a key still",
       {{"a\x1bP", milliseconds(0)}, {"b\r", milliseconds(400)}},
       "a\0\x19"
       "b\r"s,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::FakeTerminal tty;
    tty.profile.keyboard_is_terminal = true;
    Console shaped(tty);
    ConsoleScope in_use(shaped);
    shaped.state().shape = CursorShape{6, 7};
    shaped.state().cursor_visible = true;
    shaped.state().touched = true;
    for (const Chunk& chunk : c.input) tty.Type(chunk.bytes, chunk.after);
    std::string keys;
    while (keys.empty() || keys.back() != '\r') keys += WaitChar();
    EXPECT_EQ(tty.output.find(kAskCursorStyle), 0u);
    EXPECT_EQ(keys, c.keys);
    shaped.Finish();
    EXPECT_TRUE(tty.output.ends_with("\x1b[" + std::to_string(c.style.value_or(0)) + " q"))
        << testing::PrintToString(tty.output);
  }
}

}  // namespace
}  // namespace vella
