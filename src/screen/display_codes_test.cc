#include "screen/display_codes.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "record/config_record.h"
#include "screen/winning_screen.h"
#include "support/terminal_oracle.h"
#include "text/cp437.h"

namespace vella {
namespace {

using T = DisplayToken;

// What a caller's 80x25 screen shows: each cell's glyph and PC colours.
struct Screen {
  struct Cell {
    char32_t glyph = U' ';
    int foreground = 7;
    int background = 0;
    bool operator==(const Cell&) const = default;
  };
  std::array<std::array<Cell, 80>, 25> cells{};
  int row = 0, column = 0;
  int foreground = 7, background = 0;

  void Clear() {
    for (auto& line : cells) line.fill(Cell{U' ', foreground, background});
    row = column = 0;
  }
  void Put(uint8_t byte) {
    if (column == 80) NewLine();
    cells[row][column++] = {Cp437ToUnicode(byte), foreground, background};
  }
  void NewLine() {
    column = 0;
    ++row;
  }
};

// Each decoder is this test's own reading of its format, as a board's
// display routine reads it: codes act, CR LF ends a line, bytes are text.
template <typename Code>
Screen Decode(std::string_view file, Code code) {
  Screen screen;
  for (size_t at = 0; at < file.size();) {
    if (size_t length = code(screen, file.substr(at))) {
      at += length;
    } else if (file.substr(at).starts_with("\r\n")) {
      screen.NewLine();
      at += 2;
    } else {
      screen.Put(static_cast<uint8_t>(file[at++]));
    }
  }
  return screen;
}

int Hex(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

Screen DecodeAtCodes(std::string_view file) {
  return Decode(file, [](Screen& s, std::string_view rest) -> size_t {
    if (rest.starts_with("@CLS@")) {
      s.Clear();
      return 5;
    }
    if (rest.starts_with("@PAUSE@")) return 7;
    if (rest.size() >= 4 && rest[0] == '@' && rest[3] == '@' && isxdigit(rest[1]) &&
        isxdigit(rest[2])) {
      s.background = Hex(rest[1]), s.foreground = Hex(rest[2]);
      return 4;
    }
    return 0;
  });
}

Screen DecodeCtrlA(std::string_view file) {
  return Decode(file, [](Screen& s, std::string_view rest) -> size_t {
    if (rest.size() < 2 || rest[0] != '\x01') return 0;
    // PC colour numbers of the letters and digits, which go in ANSI's order.
    constexpr int kPc[] = {0, 4, 2, 6, 1, 5, 3, 7};
    char c = rest[1];
    if (c == 'L') s.Clear();
    if (c == 'N') s.foreground = 7, s.background = 0;
    if (c == 'H') s.foreground |= 8;
    if (const char* letter = strchr("KRGYBMCW", c); letter != nullptr && c != '\0')
      s.foreground = (s.foreground & 8) | kPc[letter - "KRGYBMCW"];
    if (c >= '0' && c <= '7') s.background = kPc[c - '0'];
    return 2;
  });
}

Screen DecodePlain(std::string_view file) {
  return Decode(file, [](Screen&, std::string_view) -> size_t { return 0; });
}

// The ANSI file as a terminal shows it: code page 437 through iconv's eyes,
// then a real terminal emulator (bold read as bright, as on the PC).
Screen ShownByATerminal(std::string_view file) {
  std::string utf8;
  for (char byte : file) {
    if (static_cast<uint8_t>(byte) < 0x80) {
      utf8 += byte;
    } else {
      AppendCp437AsUtf8(utf8, static_cast<uint8_t>(byte));
    }
  }
  testing::TerminalOracle terminal(25, 80, "linux");
  terminal.Feed(utf8);
  Screen screen;
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      testing::CellInfo cell = terminal.Cell(r + 1, c + 1);
      screen.cells[r][c] = {cell.character, cell.foreground, cell.background};
    }
  }
  return screen;
}

void ExpectSameCells(const Screen& actual, const Screen& expected, bool colours) {
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      const Screen::Cell &a = actual.cells[r][c], &e = expected.cells[r][c];
      ASSERT_EQ(a.glyph, e.glyph) << r + 1 << "," << c + 1;
      if (!colours) continue;
      ASSERT_EQ(a.foreground, e.foreground) << r + 1 << "," << c + 1;
      ASSERT_EQ(a.background, e.background) << r + 1 << "," << c + 1;
    }
  }
}

TEST(DisplayCodesTest, EveryFormatShowsTheCellsOfTheAtCodeForm) {
  ConfigRecord record;
  for (size_t k = 0; k < kBottomLineCount; ++k)
    record.BottomLines[k] = "THANKS \xB0\xDB FOR CALLING " + std::to_string(k + 1);
  DisplayTokens tokens = WinningScreenTokens(record);
  // Colours the page lacks: a dim one after bright ones, a change of the
  // background alone, and back to bright.
  for (uint8_t attribute : {0x47, 0x17, 0x1E, 0x0E})
    tokens.insert(tokens.end(), {T::Colour(attribute), T::Text("ab")});
  Screen board = DecodeAtCodes(AtCodeForm(tokens));
  ASSERT_EQ(board.cells[0][5].glyph, U'V');

  {
    SCOPED_TRACE("ansi");
    ExpectSameCells(ShownByATerminal(AnsiForm(tokens)), board, true);
  }
  {
    SCOPED_TRACE("ctrl-a");
    ExpectSameCells(DecodeCtrlA(CtrlAForm(tokens)), board, true);
  }
  {
    SCOPED_TRACE("plain");
    Screen plain = DecodePlain(PlainForm(tokens));
    ExpectSameCells(plain, board, false);
    ExpectSameCells(plain, Screen{.cells = plain.cells}, true);  // no colour anywhere
  }
}

// Each format's rows agree: the byte the host's row calls its code is one
// the format's own encoder writes as a code, and what the caller sees of
// the sysop's text is the row's promise.
TEST(DisplayCodesTest, EveryFormatsRowsAgree) {
  using Sees = DisplayFormatInfo::CallerSees;
  ASSERT_EQ(DisplayFormats().size(), std::size(host::kDisplayFormats));
  const DisplayTokens page = {T::Clear(), T::Colour(0x1E), T::Text("a"), T::Pause()};
  const DisplayTokens sysop = {T::Colour(0x0E), T::SysopText("@1F@x")};
  for (const host::DisplayFormatRow& row : host::kDisplayFormats) {
    SCOPED_TRACE(row.name);
    const DisplayFormatInfo& info = FormatInfo(row.format);
    EXPECT_EQ(info.format, row.format);
    std::string encoded = Encode(page, row.format);
    EXPECT_NE(encoded.find('a'), std::string::npos);
    if (row.code_byte) {
      EXPECT_NE(encoded.find(row.code_byte->byte), std::string::npos);
    }
    DisplayTokens seen = AsCallerSees(sysop, row.format);
    switch (info.caller_sees) {
      case Sees::kSysopCodesAct:
        EXPECT_EQ(seen, (DisplayTokens{T::Colour(0x0E), T::Colour(0x1F), T::Text("x")}));
        break;
      case Sees::kAsWritten:
        EXPECT_EQ(seen, sysop);
        break;
      case Sees::kTextOnly:
        EXPECT_EQ(seen, (DisplayTokens{T::SysopText("@1F@x")}));
        EXPECT_EQ(encoded, "a");
        break;
    }
  }
}

TEST(DisplayCodesTest, EachFormSpellsItsCodes) {
  // A colour takes effect before text only, once; ANSI's clear resets it.
  const DisplayTokens tokens = {
      T::Colour(0x07), T::Clear(),   T::Colour(0x1F),      T::Colour(0x0E), T::Text("a"),
      T::Colour(0x0E), T::Text("b"), T::LineEnd(),         T::Clear(),      T::Text("c"),
      T::Colour(0x9C), T::Pause(),   T::SysopText("@0A@"), T::Colour(0x08)};
  EXPECT_EQ(AnsiForm(tokens),
            "\x1b[0m\x1b[2J\x1b[1;1H\x1b[0;1;33;40mab\r\n"
            "\x1b[0m\x1b[2J\x1b[1;1H\x1b[0;1;33;40mc\x1b[0;1;5;31;44m@0A@\x1b[0m");
  EXPECT_EQ(CtrlAForm(tokens),
            "\x01L\x01N\x01H\x01Yab\r\n"
            "\x01Lc\x01P\x01R\x01"
            "4@0A@");
  EXPECT_EQ(PlainForm(tokens), "ab\r\nc@0A@");
}

TEST(DisplayCodesTest, TheAtFormSpellsEachToken) {
  const DisplayTokens tokens = {
      T::Clear(),      T::Colour(0x1C), T::Text("Hi"), T::LineEnd(), T::SysopText("@0e@a\x1b"),
      T::Colour(0x0A), T::Pause(),      T::LineEnd()};
  EXPECT_EQ(AtCodeForm(tokens), "@CLS@@1C@Hi\r\n@0e@a\x1b@0A@@PAUSE@\r\n");
}

TEST(DisplayCodesTest, TheSysopsAtCodesActAsABoardReadsThem) {
  struct Case {
    std::string text;
    DisplayTokens acted;
  };
  const Case cases[] = {
      {"@0e@a@PAUSE@", {T::Colour(0x0E), T::Text("a"), T::Pause()}},
      {"x@cls@y", {T::Text("x"), T::Clear(), T::Text("y")}},
      {"@USER@ @1@ a@b @0G@", {T::Text("@USER@ @1@ a@b @0G@")}},
      {"@@1F@@", {T::Text("@"), T::Colour(0x1F), T::Text("@")}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DisplayTokens acted = AtCodesActed({T::Text("@0E@"), T::SysopText(c.text)});
    DisplayTokens expected = {T::Text("@0E@")};  // the program's own text stays text
    expected.insert(expected.end(), c.acted.begin(), c.acted.end());
    EXPECT_EQ(acted, expected);
  }
}

}  // namespace
}  // namespace vella
