#include "screen/winning_screen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/output.h"
#include "console/run_end.h"
#include "host/failure.h"
#include "record/config_record.h"
#include "screen/display_file.h"
#include "support/console_fixture.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"

namespace vella {
namespace {

using testing::ScopedBoardSettings;
using testing::ScopedEnv;
using testing::ScopedFileSizeLimit;
using testing::TempDir;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "bytes after the last line end";
  return lines;
}

// A line as the board shows it: one cell per character, in the colour of the
// last two-digit code before it.
struct ScreenCell {
  uint8_t character;
  std::string colour;
};

std::vector<ScreenCell> Cells(std::string_view line) {
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  std::vector<ScreenCell> cells;
  std::string colour = "--";
  for (size_t i = 0; i < line.size();) {
    if (line.substr(i).starts_with("@CLS@")) {
      i += 5;
    } else if (line[i] == '@' && i + 3 < line.size() && line[i + 3] == '@' && hex(line[i + 1]) &&
               hex(line[i + 2])) {
      colour = std::string(line.substr(i + 1, 2));
      i += 4;
    } else {
      cells.push_back({static_cast<uint8_t>(line[i]), colour});
      ++i;
    }
  }
  return cells;
}

// Where each big letter stands: art rows and screen columns.
struct Box {
  char letter;
  int first_row, last_row, first_column, last_column;
};

std::vector<Box> LetterBoxes() {
  std::vector<Box> boxes;
  auto word = [&](int row, int column, std::string_view letters, int last_expected) {
    for (char letter : letters) {
      int width = letter == 'T' ? 5 : letter == 'I' ? 3 : 4;
      boxes.push_back({letter, row, row + 2, column, column + width - 1});
      column += width + 1;
    }
    EXPECT_EQ(column - 2, last_expected) << letters;
  };
  boxes.push_back({'C', 1, 5, 4, 10});
  word(1, 12, "ONGRATULATION", 76);
  word(4, 23, "ON", 31);
  word(4, 37, "YOUR", 55);
  boxes.push_back({'D', 7, 11, 8, 14});
  word(7, 16, "IALING", 42);
  boxes.push_back({'S', 7, 11, 45, 51});
  word(7, 53, "PEED", 71);
  return boxes;
}

// The colour of an art row's screen column.
std::string ArtColour(int row, int column) {
  if (column == 78) return "0E";
  if (row <= 5 && column >= 23 && row >= 4) return "0B";
  if (row <= 5) return column >= 4 ? "0A" : "0E";
  if (row == 6) return column >= 23 ? "0B" : "0E";
  int magenta_from = row == 7 || row == 11 ? 8 : 9;
  return column >= magenta_from ? "0D" : "0E";
}

class WinningTextTest : public ::testing::Test {
 protected:
  WinningTextTest() {
    Config = ConfigRecord{};
    for (size_t k = 0; k < kBottomLineCount; ++k)
      Config.BottomLines[k] = "Bottom line " + std::to_string(k + 1);
  }
  ~WinningTextTest() override { Config = ConfigRecord{}; }
};

TEST_F(WinningTextTest, LinesHaveTheirByteLengths) {
  std::string text = WinningScreenBytes(Config);
  EXPECT_EQ(text.size(), 1719u);
  std::vector<std::string> lines = Lines(text);
  const size_t kLengths[] = {100, 82, 90, 90, 90, 94, 94, 90, 90, 90, 90,
                             90,  90, 82, 68, 68, 68, 68, 68, 68, 7};
  ASSERT_EQ(lines.size(), std::size(kLengths));
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].size(), kLengths[i]) << "line " << i + 1;
  EXPECT_EQ(lines[20], "@PAUSE@");
}

TEST_F(WinningTextTest, BannerHasTitleCreditAndColours) {
  std::string banner = Lines(WinningScreenBytes(Config))[0];
  ASSERT_EQ(banner.size(), 100u);
  EXPECT_EQ(banner.substr(0, 22), "@CLS@@07@@1F@     @1C@");
  EXPECT_EQ(banner.substr(22, 21), "Vellamorinth V2.0    ");
  std::string credit = banner.substr(43, 49);
  EXPECT_NE(credit.front(), ' ');
  EXPECT_NE(credit.back(), ' ');
  for (char c : credit) EXPECT_TRUE(c >= 32 && c < 127 && c != '@') << credit;
  EXPECT_EQ(banner.substr(92), "   @0F@ ");

  std::vector<ScreenCell> cells = Cells(banner);
  ASSERT_EQ(cells.size(), 79u);
  for (size_t c = 1; c <= 79; ++c) {
    const char* colour = c <= 5 ? "1F" : c <= 78 ? "1C" : "0F";
    EXPECT_EQ(cells[c - 1].colour, colour) << "column " << c;
  }
}

TEST_F(WinningTextTest, FrameAndLettersKeepTheLayout) {
  std::vector<std::string> lines = Lines(WinningScreenBytes(Config));
  ASSERT_EQ(lines.size(), 21u);
  for (size_t line : {1u, 13u}) {
    SCOPED_TRACE(line + 1);
    std::vector<ScreenCell> cells = Cells(lines[line]);
    ASSERT_EQ(cells.size(), 78u);
    EXPECT_EQ(cells[0].character, ' ');
    EXPECT_EQ(cells[1].character, line == 1 ? 0xDA : 0xC0);
    for (size_t c = 3; c <= 77; ++c) EXPECT_EQ(cells[c - 1].character, 0xC4);
    EXPECT_EQ(cells[77].character, line == 1 ? 0xBF : 0xD9);
    for (const ScreenCell& cell : cells) EXPECT_EQ(cell.colour, "0E");
  }

  const std::set<uint8_t> kStrokes = {186, 214, 211, 210, 208, 199, 179,
                                      196, 191, 217, 180, 194, 193};
  const std::vector<Box> boxes = LetterBoxes();
  std::vector<std::vector<bool>> ink(12, std::vector<bool>(79, false));
  for (int row = 1; row <= 11; ++row) {
    SCOPED_TRACE("art row " + std::to_string(row));
    const std::string& line = lines[static_cast<size_t>(row) + 1];
    EXPECT_TRUE(line.starts_with("@0E@ \xB3"));
    EXPECT_TRUE(line.ends_with(" @0E@\xB3"));  // column 77 blank, then the side
    std::vector<ScreenCell> cells = Cells(line);
    ASSERT_EQ(cells.size(), 78u);
    EXPECT_EQ(cells[0].character, ' ');
    EXPECT_EQ(cells[1].character, 0xB3);
    EXPECT_EQ(cells[76].character, ' ');
    EXPECT_EQ(cells[77].character, 0xB3);
    for (int column = 1; column <= 78; ++column) {
      const ScreenCell& cell = cells[static_cast<size_t>(column) - 1];
      EXPECT_EQ(cell.colour, ArtColour(row, column)) << "column " << column;
      if (column < 3 || column > 77 || cell.character == ' ') continue;
      EXPECT_TRUE(kStrokes.contains(cell.character))
          << "column " << column << ": " << int{cell.character};
      ink[static_cast<size_t>(row)][static_cast<size_t>(column)] = true;
      int owners = 0;
      for (const Box& box : boxes) {
        owners += row >= box.first_row && row <= box.last_row && column >= box.first_column &&
                  column <= box.last_column;
      }
      EXPECT_EQ(owners, 1) << "column " << column << " belongs to no letter";
    }
  }
  // Each letter reaches the edges of its place: its width and height are right.
  for (const Box& box : boxes) {
    SCOPED_TRACE(std::string(1, box.letter) + " at column " + std::to_string(box.first_column));
    auto row_has_ink = [&](int row) {
      for (int c = box.first_column; c <= box.last_column; ++c)
        if (ink[static_cast<size_t>(row)][static_cast<size_t>(c)]) return true;
      return false;
    };
    auto column_has_ink = [&](int column) {
      for (int r = box.first_row; r <= box.last_row; ++r)
        if (ink[static_cast<size_t>(r)][static_cast<size_t>(column)]) return true;
      return false;
    };
    EXPECT_TRUE(row_has_ink(box.first_row));
    EXPECT_TRUE(row_has_ink(box.last_row));
    EXPECT_TRUE(column_has_ink(box.first_column));
    EXPECT_TRUE(column_has_ink(box.last_column));
  }
}

TEST_F(WinningTextTest, BottomLinesAreWrittenAsStored) {
  struct Case {
    const char* name;
    std::string field;  // empty: as no setup run wrote it, all NUL bytes
  };
  const Case cases[] = {
      {"text", "Call again soon!"},
      {"blanks", std::string(60, ' ')},
      {"codes and high bytes", "@0C@Red \xFF\xB0 @PAUSE@ \\ * ?"},
      {"zero bytes", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (FixedText<kBottomLineSize>& line : Config.BottomLines) {
      if (c.field.empty()) {
        line = FixedText<kBottomLineSize>();
      } else {
        line = c.field;
      }
    }
    std::string text = WinningScreenBytes(Config);
    EXPECT_EQ(text.size(), 1719u);
    std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 21u);
    std::string stored = c.field.empty() ? std::string(60, '\0') : Config.BottomLines[0].Text();
    for (size_t k = 14; k < 20; ++k) EXPECT_EQ(lines[k], std::string(8, ' ') + stored);
    // The other forms write a NUL as a blank: the text stays, the NUL goes.
    for (const DisplayFormatInfo& info : DisplayFormats()) {
      if (info.format == DisplayFormat::kAt) continue;
      SCOPED_TRACE(host::DisplayFormatName(info.format));
      std::string bytes = WinningScreenBytes(Config, info.format);
      EXPECT_EQ(bytes.find('\0'), std::string::npos);
      std::string shown = c.field.empty() ? std::string(60, ' ') : stored;
      EXPECT_NE(bytes.find(std::string(8, ' ') + shown + "\r\n"), std::string::npos);
    }
  }
}

class WinningScreenTest : public ConsoleTest {
 protected:
  WinningScreenTest() {
    Config = ConfigRecord{};
    Config.DisplayDir = "C:\\DISP";
    Config.HelloName = "HELLO1";
    Config.TotalCalls = 99;
    Config.LuckyCall = 100;
    Config.BottomLines[0] = "Well done";
    disk.MakeDirectory("disp");
    terminal.EndInput();
    SetColor(11, 0);
  }
  ~WinningScreenTest() override { Config = ConfigRecord{}; }

  // The writer as the run calls it, the record saved as Config holds it: no
  // value when it ended the run normally.
  std::optional<FailureKind> Make() {
    work.Write(kConfigFileName, testing::RecordFileBytes(Config));
    try {
      MakeWinningScreen();
    } catch (const RunEnd&) {
      return std::nullopt;
    } catch (const Failure& failure) {
      return failure.kind();
    }
  }

  host::Clock::duration Elapsed() const { return terminal.Now() - start; }

  TempDir disk;
  TempDir work;  // the record's directory
  testing::ScopedChdir in_work{work.path()};
  ScopedBoardSettings drive{{"VELLAMORINTH_DRIVE_C=" + disk.path()}};
  ScopedEnv no_comspec{"COMSPEC", nullptr};
  host::Clock::time_point start = terminal.Now();
};

TEST_F(WinningScreenTest, ShowsTheMessagePausesAndWritesTheFile) {
  EXPECT_EQ(Make(), std::nullopt);
  // The one place the message is spelt out: the other tests take kWinningMessage.
  EXPECT_EQ(RowText(10, 15, 59), "MAKING THE WINNING SCREEN FOR THE NEXT CALLER");
  EXPECT_EQ(state().At(10, 15).attribute, Attribute(11, 0));
  EXPECT_EQ(state().At(10, 14).character, ' ');
  EXPECT_EQ(state().row, 11);  // with a line end
  EXPECT_EQ(state().column, 1);
  EXPECT_EQ(Elapsed(), std::chrono::milliseconds(3022));
  EXPECT_EQ(disk.List(), (std::set<std::string>{"disp", "disp/HELLO1.BBS"}));
  EXPECT_EQ(disk.Read("disp/HELLO1.BBS"), WinningScreenBytes(Config));
}

// A board that shows UTF-8 callers a twin first gets the twin with the
// screen, and loses it with the screen; a twin of the board's own is left be.
TEST_F(WinningScreenTest, TheUtf8TwinGoesUpAndAwayWithTheScreen) {
  ScopedBoardSettings enigma{{"VELLAMORINTH_DRIVE_C=" + disk.path(), "VELLAMORINTH_BOARD=enigma"}};
  for (bool boards_own : {false, true}) {
    SCOPED_TRACE(boards_own);
    if (boards_own) disk.Write("disp/hello1.UTF8ANS", "the board's own");
    EXPECT_EQ(Make(), std::nullopt);
    std::string twin = boards_own ? "disp/hello1.UTF8ANS" : "disp/HELLO1.utf8ans";
    EXPECT_EQ(disk.List(), (std::set<std::string>{"disp", "disp/HELLO1.ANS", twin}));
    EXPECT_EQ(disk.Read("disp/HELLO1.ANS"), WinningScreenBytes(Config, DisplayFormat::kAnsi));
    std::string bytes = WinningScreenTwinBytes(Config, DisplayFormat::kAnsi);
    EXPECT_EQ(disk.Read(twin), boards_own ? "the board's own" : bytes);
    if (!boards_own) {
      EXPECT_NE(bytes.find("\x1b[0;1;33;40m \xE2\x94\x8C\xE2\x94\x80"), std::string::npos);
      EXPECT_EQ(bytes.find('\xDA'), std::string::npos);  // no code page 437 left
    }
    Config.TotalCalls = 100;
    RemoveWinningScreen();
    EXPECT_EQ(disk.List(),
              boards_own ? (std::set<std::string>{"disp", twin}) : (std::set<std::string>{"disp"}));
    Config.TotalCalls = 99;
  }
}

TEST_F(WinningScreenTest, AKeyEndsThePause) {
  terminal.Type("x", std::chrono::milliseconds(500));
  EXPECT_EQ(Make(), std::nullopt);
  EXPECT_EQ(Elapsed(), std::chrono::milliseconds(500));
  EXPECT_EQ(disk.Read("disp/HELLO1.BBS").size(), 1719u);
  EXPECT_EQ(ReadKey(), "x");  // left for the next read
}

TEST_F(WinningScreenTest, ReplacesAnExistingFileFoundInAnyLetterCase) {
  disk.Write("disp/hello1.bbs", std::string(5000, 'x'));
  ASSERT_EQ(chmod((disk / "disp/hello1.bbs").c_str(), 0640), 0);
  EXPECT_EQ(Make(), std::nullopt);
  EXPECT_EQ(disk.List(), (std::set<std::string>{"disp", "disp/hello1.bbs"}));
  EXPECT_EQ(disk.Read("disp/hello1.bbs"), WinningScreenBytes(Config));
  struct stat st;
  ASSERT_EQ(stat((disk / "disp/hello1.bbs").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(WinningScreenTest, FailsWithTheGeneralKind) {
  struct Case {
    const char* name;
    std::string directory;
    bool paused;  // the failure comes after the message and the pause
  };
  disk.MakeDirectory("dir/HELLO1.BBS");  // a directory where the file would go
  const Case cases[] = {
      {"empty directory", std::string(40, ' '), true},
      {"missing directory", "C:\\NODIR", true},
      {"a directory in the way", "C:\\DIR", true},
      {"unmapped drive", "Q:\\DISP", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config.DisplayDir = c.directory;
    host::Clock::time_point before = terminal.Now();
    EXPECT_EQ(Make(), FailureKind::kOther);
    EXPECT_EQ(terminal.Now() - before, std::chrono::milliseconds(3022));
    EXPECT_EQ(RowText(10, 15, 20), "MAKING");
  }
  EXPECT_EQ(disk.List(), (std::set<std::string>{"disp", "dir", "dir/HELLO1.BBS"}));
}

TEST_F(WinningScreenTest, AFullDiskFailsAndKeepsTheOldScreen) {
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "an old screen" : "none yet");
    if (existing) disk.Write("disp/HELLO1.BBS", "old screen");
    const std::set<std::string> before = disk.List();
    {
      ScopedFileSizeLimit full(1000);  // the screen is 1,719 bytes
      EXPECT_EQ(Make(), FailureKind::kOther);
    }
    EXPECT_EQ(disk.List(), before);  // no temporary file left behind
    if (existing) {
      EXPECT_EQ(disk.Read("disp/HELLO1.BBS"), "old screen");
    }
  }
}

TEST_F(WinningScreenTest, AnUnwritableFileFailsAndKeepsItsContent) {
  disk.Write("disp/HELLO1.BBS", "old");
  disk.MakeImmutable("disp/HELLO1.BBS");
  EXPECT_EQ(Make(), FailureKind::kOther);
  EXPECT_EQ(disk.Read("disp/HELLO1.BBS"), "old");
}

// Whatever the record holds, the writer touches at most the one file its
// name names, and the removal deletes exactly that file again.
TEST_F(WinningScreenTest, OutsideBytesInTheNameTouchOnlyTheOneFile) {
  disk.MakeDirectory("disp2");
  disk.Write("disp/other.bbs", "keep");
  disk.Write("disp/hello.bbs", "keep");
  enum Outcome { kWritten, kMissingDirectory, kNoHostFile, kNotOneFile };
  struct Case {
    std::string directory;
    std::string hello;
    Outcome outcome;
    std::string file = "";  // the one file the name names
    // What the removal's interpreter says; null: the name fails it.
    const char* removal = "";
  };
  const Case cases[] = {
      {"C:\\DISP", "\xFF@", kWritten, "disp/\xFF@.BBS"},
      {"C:\\DISP", "a;b&c|d", kWritten, "disp/a;b&c|d.bbs"},
      {"C:\\DISP", "$(x)`y`", kWritten, "disp/$(x)`y`.bbs"},
      {"C:\\DISP\\..\\DISP2", "HELLO1", kWritten, "disp2/HELLO1.BBS"},
      {"C:\\DISP & rm -rf ~; touch X", "HELLO1", kMissingDirectory, "", "File not found"},
      {"C:\\*", "HELLO1", kMissingDirectory, "", "File not found"},
      {"C:\\..\\..\\ETC", "HELLO1", kNoHostFile, "", nullptr},
      // The interpreter reads the line up to the NUL: "del C:\DISP", a
      // directory, and "del C:\DISP\HEL", nothing.
      {std::string("C:\\DISP\0", 8), "HELLO1", kNoHostFile, "", "Access denied"},
      {"C:\\DISP", std::string("HEL\0LO", 6), kNoHostFile, "", "File not found"},
      {"C:\\DISP", "..\\TOP", kNotOneFile, "", nullptr},
      {"C:\\DISP", "A.B", kNotOneFile, "", nullptr},
      {"C:\\DISP", "C:X", kNotOneFile, "", nullptr},
      {"C:\\DISP", "A/B", kNotOneFile, "", nullptr},
      {"C:\\DISP", "*", kNotOneFile, "", nullptr},
      {"C:\\DISP", "HELLO?", kNotOneFile, "", nullptr},
      {"C:\\DISP", "", kNotOneFile, "", nullptr},
  };
  const std::set<std::string> before = disk.List();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory + "|" + c.hello);
    Config.DisplayDir = c.directory;
    Config.HelloName = c.hello;
    std::set<std::string> expected = before;
    if (c.outcome == kWritten) expected.insert(c.file);
    EXPECT_EQ(Make(), c.outcome == kWritten ? std::nullopt : std::optional(FailureKind::kOther));
    EXPECT_EQ(disk.List(), expected);
    MoveCursor(1, 1);
    if (c.removal != nullptr) {
      RemoveWinningScreen();
      std::string said = c.removal;
      EXPECT_EQ(RowText(1, 1, 14), said + std::string(14 - said.size(), ' '));
    } else {
      EXPECT_THROW(RemoveWinningScreen(), Failure);
    }
    WriteText(std::string(14, ' '), kNoLineEnd);
    EXPECT_EQ(disk.List(), before);
  }
  EXPECT_EQ(disk.Read("disp/hello.bbs"), "keep");
}

}  // namespace
}  // namespace vella
