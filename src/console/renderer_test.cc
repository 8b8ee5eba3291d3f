#include "console/renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <set>
#include <string>

#include "console/console.h"
#include "console/output.h"
#include "host/fake_terminal.h"
#include "support/terminal_oracle.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace vella {
namespace {

using testing::CursorShapeKind;
using testing::TerminalOracle;

host::FakeTerminal MakeTerminal(host::TerminalProfile profile, host::WindowSize size) {
  host::FakeTerminal terminal;
  terminal.profile = profile;
  terminal.size = size;
  return terminal;
}

host::FakeTerminal MakeTerminal(std::string term, host::WindowSize size) {
  return MakeTerminal(host::ProfileOf({"TERM=" + term}), size);
}

// A console on a fake terminal whose output a real terminal emulator reads.
struct Rig {
  explicit Rig(std::string term = "xterm", host::WindowSize size = {})
      : terminal(MakeTerminal(term, size)), oracle(size.rows, size.columns, term) {}
  explicit Rig(host::TerminalProfile profile)
      : terminal(MakeTerminal(profile, {})), oracle(25, 80, "xterm") {}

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
        const Cell& cell = console.state().At(r, c);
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
  EXPECT_EQ(rig.oracle.CursorRow(), rig.console.state().row);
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

// Two changes on a row with cells between them that the terminal already
// shows: those cells are written over as they are when that is fewer bytes
// than the move and they are in the colour set, else the cursor moves.
TEST(RendererTest, TheCellsBetweenTwoChangesAreWrittenWhenShorterThanAMove) {
  struct Case {
    const char* name;
    Charset charset;
    std::string between;        // code page 437
    int colour;                 // of the cells between; the changes are in 7
    std::string bytes_between;  // in the frame between X and Y
  };
  const Case cases[] = {
      {"two blanks", Charset::kUtf8, "  ", 7, "  "},
      {"five letters", Charset::kUtf8, "abcde", 7, "abcde"},
      {"six letters: the move is as short", Charset::kUtf8, "abcdef", 7, "\x1b[5;8H"},
      {"another colour", Charset::kUtf8, "  ", 2, "\x1b[5;4H"},
      {"two rules in UTF-8", Charset::kUtf8, "\xc4\xc4", 7, "\x1b[5;4H"},
      {"two rules in code page 437", Charset::kCp437, "\xc4\xc4", 7, "\xc4\xc4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::TerminalProfile profile = host::ProfileOf({"TERM=xterm"});
    profile.charset = c.charset;
    Rig rig(profile);
    MoveCursor(5, 1);
    WriteText("-", kNoLineEnd);
    SetColor(c.colour, 0);
    WriteText(c.between, kNoLineEnd);
    SetColor(7, 0);
    WriteText("-", kNoLineEnd);
    rig.Flush();
    MoveCursor(5, 1);
    WriteText("X", kNoLineEnd);
    MoveCursor(5, static_cast<int>(c.between.size()) + 2);
    WriteText("Y", kNoLineEnd);
    std::string frame = rig.Flush();
    EXPECT_EQ(frame, "\x1b[5;1HX" + c.bytes_between + "Y") << ::testing::PrintToString(frame);
    if (c.charset == Charset::kUtf8) rig.ExpectShowsModel(25, 80);  // the oracle's own
  }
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
  EXPECT_EQ(PcColorSequence(Attribute(1, 4), false), "\033[0;34;41m");
  EXPECT_EQ(PcColorSequence(Attribute(14, 1), false), "\033[0;93;44m");
  EXPECT_EQ(PcColorSequence(Attribute(14, 1) | 0x80, false), "\033[0;93;44m");  // blinking
  EXPECT_EQ(PcColorSequence(Attribute(15, 7) | 0x80, true), "\033[0;1;37;47m");
  EXPECT_EQ(PcColorSequence(Attribute(12, 0), true), "\033[0;1;31;40m");
  EXPECT_EQ(PcColorSequence(Attribute(4, 0), true), "\033[0;31;40m");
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
    for (int c = 1; c <= 80; ++c) rig.console.state().At(25, c) = Cell{'R', Attribute(12, 2)};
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

TEST(RendererTest, ARedrawDoesNotTrustWhereTheCursorWas) {
  Rig rig;
  WriteText("X", kNoLineEnd);
  MoveCursor(1, 1);
  rig.Flush();
  // Stopped: the shell wrote its prompt elsewhere and left its cursor there.
  rig.oracle.Feed("\x1b[20;5Hprompt$ ");
  rig.console.Invalidate();
  rig.Flush();
  EXPECT_EQ(rig.oracle.Cell(1, 1).character, U'X');
  EXPECT_EQ(rig.oracle.Cell(20, 13).character, U' ');
}

// A terminal without background-colour erase, as GNU screen is without its
// bce option: an erase fills the cells with the default colours (-1), not
// the current ones. Knows what the renderer sends, nothing more.
class NoBceTerminal {
 public:
  struct Shown {
    std::string character = " ";
    int foreground = -1, background = -1;
  };

  void Feed(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
      unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        size_t end = bytes.find_first_of(
            "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`abcdefghijklmnopqrstuvwxyz{|}~", i + 2);
        Sequence(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
      } else if (b < 0x20) {
        ++i;  // the bell
      } else {
        size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        Put(std::string(bytes.substr(i, length)));
        i += length;
      }
    }
  }
  const Shown& At(int r, int c) const { return cells_[static_cast<size_t>((r - 1) * 80 + c - 1)]; }

 private:
  void Sequence(std::string_view parameters, char final_byte) {
    std::vector<int> numbers{0};
    for (char c : parameters) {
      if (c == ';') numbers.push_back(0);
      if (c >= '0' && c <= '9') numbers.back() = numbers.back() * 10 + (c - '0');
    }
    if (final_byte == 'H') {
      row_ = numbers[0];
      column_ = numbers.size() > 1 ? numbers[1] : 1;
      wrap_ = false;
    } else if (final_byte == 'J' && numbers[0] == 2) {
      cells_.fill(Shown{});
    } else if (final_byte == 'm') {
      for (int n : numbers) {
        auto pc = [](int ansi) { return ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2); };
        if (n == 0) foreground_ = background_ = -1;
        if (n >= 30 && n <= 37) foreground_ = pc(n - 30);
        if (n >= 90 && n <= 97) foreground_ = 8 + pc(n - 90);
        if (n >= 40 && n <= 47) background_ = pc(n - 40);
      }
    }
  }
  void Put(std::string character) {
    if (wrap_) {
      ++row_;
      column_ = 1;
      wrap_ = false;
    }
    cells_[static_cast<size_t>((row_ - 1) * 80 + column_ - 1)] = {character, foreground_,
                                                                  background_};
    if (column_ == 80) {
      wrap_ = true;
    } else {
      ++column_;
    }
  }

  std::array<Shown, 25 * 80> cells_{};
  int row_ = 1, column_ = 1;
  bool wrap_ = false;
  int foreground_ = -1, background_ = -1;
};

// The menu's way of drawing: a coloured clear, then words here and there.
void DrawOnClears() {
  SetColor(14, 1);
  ClearScreen();
  MoveCursor(3, 10);
  WriteText("gaps between words", kNoLineEnd);
  MoveCursor(24, 71);
  WriteText("0123456789", kNoLineEnd);  // into column 80
  MoveCursor(12, 1);
}

TEST(RendererTest, WithoutBackgroundColourEraseTheClearedCellsArePainted) {
  struct Case {
    const char* term;
    bool every_cell_right;
  };
  // xterm's bytes on such a terminal show why: default colours between the words.
  for (Case c : {Case{"screen", true}, Case{"screen.xterm-256color", true}, Case{"xterm", false}}) {
    SCOPED_TRACE(c.term);
    Rig rig(c.term);
    NoBceTerminal screen;
    auto wrong_cells = [&] {
      int wrong = 0;
      for (int r = 1; r <= 25; ++r)
        for (int col = 1; col <= 80; ++col) {
          const Cell& cell = rig.console.state().At(r, col);
          const NoBceTerminal::Shown& shown = screen.At(r, col);
          std::string glyph;
          AppendUtf8(glyph, Cp437ToUnicode(cell.character));
          if (shown.character != glyph || shown.foreground != (cell.attribute & 0x0F) ||
              shown.background != cell.attribute >> 4)
            ++wrong;
        }
      return wrong;
    };
    DrawOnClears();
    screen.Feed(rig.Flush());
    EXPECT_EQ(wrong_cells() == 0, c.every_cell_right) << wrong_cells() << " cells wrong";
    SetColor(15, 4);
    ClearScreen();  // a second clear, in other colours
    WriteText("again", kNoLineEnd);
    screen.Feed(rig.Flush());
    EXPECT_EQ(wrong_cells() == 0, c.every_cell_right) << wrong_cells() << " cells wrong";
    rig.ExpectShowsModel(25, 80);  // a terminal with the erase shows it all the same
    rig.console.Invalidate();      // a redraw paints every cell, on any terminal
    screen.Feed(rig.Flush());
    EXPECT_EQ(wrong_cells(), 0);
  }
}

TEST(RendererTest, NoColorSendsNoColourAndAllElse) {
  Rig rig(host::ProfileOf({"TERM=xterm", "NO_COLOR=1"}));
  DrawOnClears();
  SetCursorShape(true, 13);
  std::string bytes = rig.Flush();
  MoveCursor(10, 1);
  SetColor(12, 2);
  WriteText("red on green", kNoLineEnd);
  bytes += rig.Flush();
  bytes += rig.Finish();
  EXPECT_FALSE(std::regex_search(bytes, std::regex("\x1b\\[[0-9;]*m"))) << bytes;
  EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(bytes.find("\x1b[3 q"), std::string::npos);
  EXPECT_NE(bytes.find("\x1b[?25h"), std::string::npos);
  EXPECT_EQ(rig.oracle.TextFrom(3, 10).substr(0, 18), "gaps between words");
  EXPECT_EQ(rig.oracle.TextFrom(24, 71), "0123456789");
  EXPECT_EQ(rig.oracle.TextFrom(10, 1).substr(0, 12), "red on green");
  EXPECT_EQ(rig.oracle.Cell(3, 10).background, 0);
}

// The rulers' square and an accented letter in each charset: one byte a
// cell in all but UTF-8.
TEST(RendererTest, EachCharsetsBytes) {
  struct Case {
    Charset charset;
    std::string bytes;
  };
  const Case cases[] = {
      {Charset::kUtf8, "|.\xe2\x96\xa0.|\xc3\xa9\xc2\xbd\xe2\x94\x80\xe2\x98\xba"},
      {Charset::kLatin1, "|.#.|\xe9\xbd-o"},
      {Charset::kLatin9, "|.#.|\xe9%-o"},
      {Charset::kAscii, "|.#.|e%-o"},
      {Charset::kCp437, "|.\xfe.|\x82\xab\xc4o"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.charset));
    host::TerminalProfile profile;
    profile.charset = c.charset;
    Rig rig(profile);
    MoveCursor(5, 1);
    WriteText("|.\xfe.|\x82\xab\xc4\x01", kNoLineEnd);  // ■ é ½ ─ ☺
    std::string frame = rig.Flush();
    EXPECT_NE(frame.find(c.bytes), std::string::npos) << ::testing::PrintToString(frame);
  }
}

TEST(RendererTest, TheLinuxConsolesBellTakesTheTonesPitchAndIsPutBack) {
  for (const char* term : {"linux", "xterm"}) {
    SCOPED_TRACE(term);
    Rig rig(term);
    ConsoleState& state = rig.console.state();
    state.touched = true;
    rig.Flush();
    state.bell_tone = Tone{700, 11};
    ++state.bells;
    std::string tone = rig.Flush();
    state.bell_tone.reset();
    ++state.bells;  // a plain beep: the console's own sound
    std::string beep = rig.Flush();
    bool linux_console = std::string(term) == "linux";
    EXPECT_EQ(tone, linux_console ? "\x1b[10;700]\x1b[11;11]\a" : "\a");
    EXPECT_EQ(beep, linux_console ? "\x1b[10]\x1b[11]\a" : "\a");
    EXPECT_EQ(rig.Finish().find("\x1b[1"), std::string::npos);  // already the defaults

    state.bell_tone = Tone{440, 500};
    ++state.bells;
    rig.Flush();
    EXPECT_EQ(rig.Finish().starts_with("\x1b[10]\x1b[11]"), linux_console);
  }
}

// Each family's output: a bright colour, the cursor's shape, the bell's
// pitch and what an erase fills with. Every family is among the cases.
TEST(RendererTest, EachFamilysOutputForms) {
  struct Case {
    const char* term;
    const char* bright_red;
    const char* shape;
    bool tone;
    bool erase_fills;
  };
  const Case cases[] = {
      {"xterm-256color", "\x1b[0;91;44m", "\x1b[3 q", false, true},
      {"rxvt-unicode", "\x1b[0;91;44m", "\x1b[3 q", false, true},
      {"linux", "\x1b[0;1;31;44m", "\x1b[?2c", true, true},
      {"screen-256color", "\x1b[0;91;44m", "\x1b[3 q", false, false},
  };
  std::set<host::TerminalFamily> families;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    Rig rig(host::ProfileOf({std::string("TERM=") + c.term}));
    families.insert(rig.terminal.profile.family);
    SetColor(12, 1);
    ClearScreen();
    WriteText("#", kNoLineEnd);
    SetCursorShape(true, 13);
    rig.console.state().bell_tone = Tone{700, 11};
    ++rig.console.state().bells;
    std::string frame = rig.Flush();
    EXPECT_NE(frame.find(c.bright_red), std::string::npos) << frame;
    EXPECT_NE(frame.find(c.shape), std::string::npos) << frame;
    EXPECT_EQ(frame.find("\x1b[10;700]") != std::string::npos, c.tone) << frame;
    // Without bce the cleared cells are painted one by one: a row of blanks.
    EXPECT_EQ(frame.find(std::string(40, ' ')) == std::string::npos, c.erase_fills) << frame;
  }
  EXPECT_EQ(families.size(), host::kTerminalFamilyCount);
}

}  // namespace
}  // namespace vella
