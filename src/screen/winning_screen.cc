#include "screen/winning_screen.h"

#include <array>
#include <cstdint>
#include <exception>
#include <string_view>
#include <vector>

#include "console/console_state.h"
#include "console/keyboard.h"
#include "console/output.h"
#include "console/run_end.h"
#include "console/wait.h"
#include "host/board.h"
#include "host/board_family.h"
#include "host/dos_path.h"
#include "host/failure.h"
#include "host/file_state.h"
#include "host/place.h"
#include "host/range_lock.h"
#include "host/replace_file.h"
#include "host/signals.h"
#include "record/config_file.h"
#include "record/config_record.h"
#include "screen/display_codes.h"
#include "screen/display_file.h"
#include "screen/kept_screen.h"
#include "screen/token_drawing.h"
#include "text/cp437.h"

namespace vella {
namespace {

constexpr std::string_view kTitle = "Vellamorinth V2.0";
constexpr std::string_view kCredit = "Counted by your board's call counter - well done!";
static_assert(kCredit.size() == 49, "the banner has room for 49 characters");

// A big letter, `Rows` rows high.
template <size_t Rows>
struct Glyph {
  char name;
  std::array<std::u32string_view, Rows> rows;
};

// The big letters. Left-hand strokes and stems are double lines, everything
// else single: the page's style, drawn with nothing but these thirteen
// characters: ║ ╓ ╙ ╥ ╨ ╟ │ ─ ┐ ┘ ┤ ┬ ┴.
using Letter = Glyph<3>;

// clang-format off
constexpr Letter kLetters[] = {
    {'A', {U"╓──┐",
           U"╟──┤",
           U"╨  ┴"}},
    {'D', {U"─╥─┐",
           U" ║ │",
           U"─╨─┘"}},
    {'E', {U"╓───",
           U"╟─  ",
           U"╙───"}},
    {'G', {U"╓───",
           U"║ ─┐",
           U"╙──┘"}},
    {'I', {U"─╥─",
           U" ║ ",
           U"─╨─"}},
    {'L', {U"╥   ",
           U"║   ",
           U"╙───"}},
    {'N', {U"╓──┐",
           U"║  │",
           U"╨  ┴"}},
    {'O', {U"╓──┐",
           U"║  │",
           U"╙──┘"}},
    {'P', {U"╓──┐",
           U"╟──┘",
           U"╨   "}},
    {'R', {U"╓──┐",
           U"╟─┬┘",
           U"╨ ┴─"}},
    {'T', {U"──╥──",
           U"  ║  ",
           U"  ╨  "}},
    {'U', {U"╥  ┬",
           U"║  │",
           U"╙──┘"}},
    {'Y', {U"╥  ┬",
           U"╙─┬┘",
           U"  ┴ "}},
};
// clang-format on

// The first letters of the first and the last line of words, five rows high.
using TallLetter = Glyph<5>;

// clang-format off
constexpr TallLetter kTallLetters[] = {
    {'C', {U"╓─────┐",
           U"║     ┴",
           U"║      ",
           U"║     ┬",
           U"╙─────┘"}},
    {'D', {U"─╥────┐",
           U" ║    │",
           U" ║    │",
           U" ║    │",
           U"─╨────┘"}},
    {'S', {U"╓─────┐",
           U"║     ┴",
           U"╙─────┐",
           U"╥     │",
           U"╙─────┘"}},
};
// clang-format on

// Where the words stand inside the frame: art row and screen column of their
// first letter; letters one column apart.
struct Word {
  int row;
  int column;
  std::string_view letters;
  bool tall;
};

constexpr Word kWords[] = {
    {1, 4, "C", true},    {1, 12, "ONGRATULATION", false},
    {4, 23, "ON", false}, {4, 37, "YOUR", false},
    {7, 8, "D", true},    {7, 16, "IALING", false},
    {7, 45, "S", true},   {7, 53, "PEED", false},
};

constexpr int kArtRows = 11;
constexpr int kFrameColumns = 77;  // the columns before the right side
using Art = std::array<std::array<char32_t, kFrameColumns>, kArtRows>;

template <size_t N>
void Draw(Art& art, int row, int column, const std::array<std::u32string_view, N>& rows) {
  for (size_t r = 0; r < N; ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      if (rows[r][c] != U' ') art[row - 1 + r][column - 1 + c] = rows[r][c];
    }
  }
}

template <typename Table>
const auto& Find(const Table& table, char name) {
  for (const auto& letter : table) {
    if (letter.name == name) return letter;
  }
  Fail(std::string("no big letter ") + name);
}

Art DrawArt() {
  Art art;
  for (auto& row : art) row.fill(U' ');
  for (const Word& word : kWords) {
    int column = word.column;
    auto place = [&](const auto& glyph) {
      Draw(art, word.row, column, glyph.rows);
      column += static_cast<int>(glyph.rows[0].size()) + 1;
    };
    for (char name : word.letters) {
      if (word.tall) {
        place(Find(kTallLetters, name));
      } else {
        place(Find(kLetters, name));
      }
    }
  }
  return art;
}

// A colour and the screen column from which it holds.
struct Stretch {
  int column;
  uint8_t attribute;
};

constexpr uint8_t kFrameColour = Attribute(14, 0);

std::vector<Stretch> ColourStretches(int art_row) {
  constexpr uint8_t kGreen = Attribute(10, 0), kCyan = Attribute(11, 0),
                    kMagenta = Attribute(13, 0);
  if (art_row <= 3) return {{1, kFrameColour}, {4, kGreen}};
  if (art_row <= 5) return {{1, kFrameColour}, {4, kGreen}, {23, kCyan}};
  if (art_row == 6) return {{1, kFrameColour}, {23, kCyan}};
  if (art_row == 7 || art_row == 11) return {{1, kFrameColour}, {8, kMagenta}};
  return {{1, kFrameColour}, {9, kMagenta}};
}

DisplayToken Cp437Text(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    std::optional<uint8_t> byte = UnicodeToCp437(c);
    if (!byte) Fail("a character code page 437 lacks");
    out += static_cast<char>(*byte);
  }
  return DisplayToken::Text(out);
}

}  // namespace

DisplayTokens WinningScreenTokens(const ConfigRecord& record) {
  using T = DisplayToken;
  DisplayTokens out = {
      T::Clear(),
      T::Colour(Attribute(7, 0)),
      T::Colour(Attribute(15, 1)),
      T::Text(std::string(5, ' ')),
      T::Colour(Attribute(12, 1)),
      T::Text(std::string(kTitle) + std::string(4, ' ') + std::string(kCredit) +
              std::string(3, ' ')),
      T::Colour(Attribute(15, 0)),
      T::Text(" "),
      T::LineEnd(),
  };

  auto frame_line = [&](char32_t left, char32_t right) {
    out.push_back(T::Colour(kFrameColour));
    out.push_back(Cp437Text(U" " + std::u32string(1, left) + std::u32string(75, U'─') + right));
    out.push_back(T::LineEnd());
  };
  frame_line(U'┌', U'┐');
  Art art = DrawArt();
  for (int row = 1; row <= kArtRows; ++row) {
    std::u32string cells(art[row - 1].begin(), art[row - 1].end());
    cells[0] = U' ';
    cells[1] = U'│';
    std::vector<Stretch> stretches = ColourStretches(row);
    for (size_t i = 0; i < stretches.size(); ++i) {
      size_t from = static_cast<size_t>(stretches[i].column - 1);
      size_t to = i + 1 < stretches.size() ? static_cast<size_t>(stretches[i + 1].column - 1)
                                           : cells.size();
      out.push_back(T::Colour(stretches[i].attribute));
      out.push_back(Cp437Text(std::u32string_view(cells).substr(from, to - from)));
    }
    out.push_back(T::Colour(kFrameColour));
    out.push_back(Cp437Text(U"│"));
    out.push_back(T::LineEnd());
  }
  frame_line(U'└', U'┘');

  for (const FixedText<kBottomLineSize>& line : record.BottomLines) {
    out.push_back(T::Text(std::string(8, ' ')));
    out.push_back(T::SysopText(line.Text()));  // as stored: NUL bytes and codes included
    out.push_back(T::LineEnd());
  }
  out.push_back(T::Pause());
  out.push_back(T::LineEnd());
  return out;
}

std::string WinningScreenBytes(const ConfigRecord& record, DisplayFormat format) {
  return Encode(WinningScreenTokens(record), format);
}

std::string WinningScreenTwinBytes(const ConfigRecord& record, DisplayFormat format) {
  std::string out;
  for (char c : WinningScreenBytes(record, format)) {
    auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += c;
    } else {
      AppendCp437AsUtf8(out, byte);
    }
  }
  return out;
}

namespace {

// Where the board shows UTF-8 callers a twin first, the twin goes up with the
// screen; never over a file of the board's own, which the removal would take.
void WriteTwin() {
  std::string_view twin = host::FamilyRow(host::Board().board).utf8_twin;
  if (twin.empty()) return;
  host::Place place = host::HostPlace(DisplayFilePath(Config, twin));
  std::string bytes = WinningScreenTwinBytes(Config, host::Board().display_format);
  if (host::EntryExists(place.Joined()) &&
      host::ReadRegularFile(place, bytes.size() + 1) != bytes) {
    LogCallEvent("the winning screen's UTF-8 twin not written: " + place.Joined() +
                 " is the board's own");
    return;
  }
  host::ReplaceFile(place, bytes, "the display file's UTF-8 twin");
  LogCallEvent("the winning screen's UTF-8 twin written to " + place.Joined());
}

// Under the record's lock and from the record as it is now, so that once the
// lucky call has counted no run writes the screen again: a writer held up in
// its pause (stopped, or its caller's terminal not reading) writes nothing.
void WriteWinningScreen() {
  // The count is saved: a termination must not end this wait.
  ConfigFile file = ConfigFile::OpenForUpdate(host::TerminationDuringLock::kWaitGoesOn);
  ConfigRecord now = file.Read();
  if (now.TotalCalls != WrappingAdd(now.LuckyCall, -1)) {
    LogCallEvent("winning screen not written: the record has counted call " +
                 std::to_string(now.TotalCalls) + " since");
    return;
  }
  Config = now;
  // Any reason it cannot be made, a missing directory included, is a failure
  // of the general kind.
  host::Place place = host::HostPlace(DisplayFilePath());
  std::string winning = WinningScreenBytes(Config, host::Board().display_format);
  // The board's own screen at the name is kept, and on disk, before the
  // winning screen takes its place.
  KeepBoardScreen(place, winning, LogCallEvent);
  host::Replacement how;
  try {
    how = host::ReplaceFile(place, winning, "the display file");
  } catch (const Failure&) {
    ForgetKeptScreen(place, LogCallEvent);  // the board's screen is still there, untouched
    throw;
  }
  LogCallEvent("winning screen written to " + place.Joined() +
               (how == host::Replacement::kInPlace
                    ? " (in place: its directory lets no file there be replaced)"
                    : ""));
  WriteTwin();
  file.Close();
}

}  // namespace

void ShowWinningScreen() {
  DrawDisplayTokens(AsCallerSees(WinningScreenTokens(Config), host::Board().display_format));
  LogCallEvent("winning screen shown on the caller's terminal");
  WaitSeconds(static_cast<int32_t>(host::Board().show_pause.count()));
  // The caller's key is the door's, not the board's; and the board gets its
  // screen back in the usual colours.
  while (!ReadKey().empty()) {
  }
  SetColor(7, 0);
  ClearScreen();
}

void MakeWinningScreen() {
  // The count is saved: the prize must not be lost to a console that fails
  // (the terminal gone, a closed pipe, a full device) or to a termination.
  // Either ends the pause at once; the file is written, then the run ends as
  // it would have.
  std::exception_ptr interrupted;
  try {
    MoveCursor(10, 15);
    WriteText(kWinningMessage, kLineEnd);
    WaitSeconds(3);
  } catch (const Failure&) {
    interrupted = std::current_exception();
  } catch (const host::Terminated&) {
    interrupted = std::current_exception();
  }
  WriteWinningScreen();
  if (interrupted) std::rethrow_exception(interrupted);
  EndRun();  // the end of the run closes every other file
}

}  // namespace vella
