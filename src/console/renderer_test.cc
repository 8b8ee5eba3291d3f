#include "console/renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/cp437.h"
#include "console/screen.h"
#include "host/fake_terminal.h"
#include "support/terminal_oracle.h"

namespace vella {
namespace {

using testing::CursorShapeKind;
using testing::TerminalOracle;

host::FakeTerminal MakeTerminal(std::string term, host::WindowSize size) {
  host::FakeTerminal terminal;
  terminal.term = std::move(term);
  terminal.size = size;
  return terminal;
}

// A console on a fake terminal whose output a real terminal emulator reads.
struct Rig {
  explicit Rig(std::string term = "xterm", host::WindowSize size = {})
      : terminal(MakeTerminal(term, size)), oracle(size.rows, size.columns, term) {}

  // Flushes and returns what the flush wrote.
  std::string Flush() {
    console.Flush();
    return Feed();
  }
  std::string Finish() {
    console.Finish();
    return Feed();
  }
  std::string Feed() {
    std::string frame = terminal.output.substr(fed);
    fed = terminal.output.size();
    oracle.Feed(frame);
    return frame;
  }
  // The terminal shows the model's rows 1 to `rows` and columns 1 to `columns`.
  void ExpectShowsModel(int rows, int columns) const {
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= columns; ++c) {
        const Cell& cell = console.state.At(r, c);
        testing::CellInfo shown = oracle.Cell(r, c);
        ASSERT_EQ(shown.character, Cp437ToUnicode(cell.character)) << r << "," << c;
        ASSERT_EQ(shown.foreground, cell.attribute & 0x0F) << r << "," << c;
        ASSERT_EQ(shown.background, cell.attribute >> 4) << r << "," << c;
      }
  }

  host::FakeTerminal terminal;
  Console console{terminal};
  ConsoleScope scope{console};
  TerminalOracle oracle;
  size_t fed = 0;
};

// Text in many colours over every row, scrolled, with the full code page.
void DrawBusyScreen() {
  SetColor(15, 1);
  ClearScreen();
  for (int i = 0; i < 30; ++i) {
    SetColor(i % 16, i % 8);
    WriteText("line " + std::to_string(i) + " \xb3\xc4\xfe\x7f\x01", kLineEnd);
  }
  std::string all(256, ' ');
  for (int b = 0; b < 256; ++b) all[static_cast<size_t>(b)] = static_cast<char>(b);
  MoveCursor(20, 1);
  SetColor(14, 4);
  for (int b = 0; b < 256; ++b) {
    if (b == '\r' || b == '\n' || b == '\a' || b == '\t') continue;  // these act, not show
    WriteText(std::string(1, static_cast<char>(b)), kNoLineEnd);
  }
  MoveCursor(24, 75);
  WriteText("edge!", kNoLineEnd);  // into column 80 of the last text row
}

TEST(RendererTest, OneWritePerFlushAndOnlyWhatChanged) {
  Rig rig;
  DrawBusyScreen();
  rig.Flush();
  EXPECT_EQ(rig.terminal.writes, 1);
  rig.ExpectShowsModel(25, 80);
  EXPECT_EQ(rig.oracle.CursorRow(), rig.console.state.row);
  EXPECT_EQ(rig.oracle.CursorColumn(), 80);

  EXPECT_EQ(rig.Flush(), "");
  EXPECT_EQ(rig.terminal.writes, 1);

  MoveCursor(10, 40);
  SetColor(2, 0);
  WriteText("Z", kNoLineEnd);
  std::string frame = rig.Flush();
  EXPECT_EQ(rig.terminal.writes, 2);
  rig.ExpectShowsModel(25, 80);
  // One glyph, its colour and two cursor moves at most.
  EXPECT_EQ(frame.find("line"), std::string::npos);
  EXPECT_LT(frame.size(), 40u) << frame;
}

TEST(RendererTest, ARunThatDrawsNothingSendsNothing) {
  Rig rig;
  rig.Flush();
  rig.Finish();
  EXPECT_EQ(rig.terminal.writes, 0);
}

TEST(RendererTest, ColoursInPcOrderOnXtermAndTheLinuxConsole) {
  for (const char* term : {"xterm", "linux"}) {
    SCOPED_TRACE(term);
    Rig rig(term);
    for (int fg = 0; fg < 16; ++fg)
      for (int bg = 0; bg < 8; ++bg) {
        MoveCursor(fg + 1, bg * 2 + 1);
        SetColor(fg, bg);
        WriteText("#", kNoLineEnd);
      }
    rig.Flush();
    rig.ExpectShowsModel(16, 16);
  }
  host::FakeTerminal xterm = MakeTerminal("xterm", {});
  EXPECT_EQ(Renderer(xterm).ColorSequence(Attribute(1, 4)), "\033[0;34;41m");
  EXPECT_EQ(Renderer(xterm).ColorSequence(Attribute(14, 1)), "\033[0;93;44m");
  host::FakeTerminal linux_console = MakeTerminal("linux", {});
  EXPECT_EQ(Renderer(linux_console).ColorSequence(Attribute(12, 0)), "\033[0;1;31;40m");
  EXPECT_EQ(Renderer(linux_console).ColorSequence(Attribute(4, 0)), "\033[0;31;40m");
}

TEST(RendererTest, CursorShapes) {
  Rig xterm;
  SetCursorShape(true, 13);
  EXPECT_NE(xterm.Flush().find("\033[3 q"), std::string::npos);
  EXPECT_EQ(xterm.oracle.CursorShape(), CursorShapeKind::kUnderline);
  EXPECT_TRUE(xterm.oracle.CursorVisible());
  SetCursorShape(std::nullopt, 0, 13);
  EXPECT_NE(xterm.Flush().find("\033[1 q"), std::string::npos);
  EXPECT_EQ(xterm.oracle.CursorShape(), CursorShapeKind::kBlock);
  SetCursorShape(false);
  xterm.Flush();
  EXPECT_FALSE(xterm.oracle.CursorVisible());

  Rig linux_console("linux");
  SetCursorShape(true, 13);
  EXPECT_NE(linux_console.Flush().find("\033[?2c"), std::string::npos);
  SetCursorShape(std::nullopt, 0, 13);
  EXPECT_NE(linux_console.Flush().find("\033[?6c"), std::string::npos);
  EXPECT_NE(linux_console.Finish().find("\033[?0c"), std::string::npos);
}

TEST(RendererTest, ClipsToTheTerminal) {
  for (host::WindowSize size : {host::WindowSize{24, 80}, host::WindowSize{40, 100}}) {
    SCOPED_TRACE(std::to_string(size.rows) + "x" + std::to_string(size.columns));
    Rig rig("xterm", size);
    DrawBusyScreen();
    // Row 25 differs from what the clear left there.
    for (int c = 1; c <= 80; ++c) rig.console.state.At(25, c) = Cell{'R', Attribute(12, 2)};
    rig.Flush();
    rig.ExpectShowsModel(24, 80);
    if (size.rows == 24) continue;
    rig.ExpectShowsModel(25, 80);
    for (int r = 1; r <= size.rows; ++r)
      for (int c = r <= 25 ? 81 : 1; c <= size.columns; ++c)
        ASSERT_EQ(rig.oracle.Cell(r, c).character, U' ') << r << "," << c;
  }
}

TEST(RendererTest, FinishLeavesTheCursorVisibleWhereTheModelHasIt) {
  Rig rig;
  SetColor(11, 0);
  ClearScreen();
  SetCursorShape(true, 13);
  rig.Flush();
  SetCursorShape(false);
  MoveCursor(7, 33);
  SetColor(12, 1);
  rig.Flush();
  ASSERT_FALSE(rig.oracle.CursorVisible());

  std::string last = rig.Finish();
  EXPECT_TRUE(rig.oracle.CursorVisible());
  EXPECT_EQ(rig.oracle.CursorShape(), CursorShapeKind::kBlock);
  EXPECT_NE(last.find("\033[0 q"), std::string::npos);
  EXPECT_EQ(rig.oracle.CursorRow(), 7);
  EXPECT_EQ(rig.oracle.CursorColumn(), 33);
  // What comes after the run shows in the colours last set.
  rig.oracle.Feed("X");
  EXPECT_EQ(rig.oracle.Cell(7, 33).foreground, 12);
  EXPECT_EQ(rig.oracle.Cell(7, 33).background, 1);
}

TEST(RendererTest, TheShapeIsPutBackWhateverCameBetween) {
  // A clear in the last frame, or a redraw after another program had the
  // terminal, once made the renderer forget the shape it had set.
  struct Case {
    const char* name;
    bool invalidate;
    bool clear;
  };
  for (const Case& c : {Case{"clear", false, true}, Case{"redraw", true, false},
                        Case{"redraw and clear", true, true}}) {
    SCOPED_TRACE(c.name);
    Rig rig;
    SetCursorShape(true, 13);
    rig.Flush();
    ASSERT_EQ(rig.oracle.CursorShape(), CursorShapeKind::kUnderline);
    if (c.invalidate) {
      rig.console.Invalidate();
      rig.Flush();
      EXPECT_EQ(rig.oracle.CursorShape(), CursorShapeKind::kUnderline);
    }
    if (c.clear) ClearScreen();
    rig.Finish();
    EXPECT_EQ(rig.oracle.CursorShape(), CursorShapeKind::kBlock);
  }
}

TEST(RendererTest, InvalidateRedrawsEveryCell) {
  Rig rig;
  DrawBusyScreen();
  rig.Flush();
  rig.console.Invalidate();
  rig.console.Flush();
  TerminalOracle fresh(25, 80);
  fresh.Feed(rig.Feed());
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      ASSERT_EQ(fresh.Cell(r, c).character, rig.oracle.Cell(r, c).character) << r << "," << c;
}

}  // namespace
}  // namespace vella
