// The program on terminals that differ from xterm: inside a real GNU screen,
// and the terminal's input as the board finds it after the run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "record/config_record.h"
#include "screen/winning_screen.h"
#include "support/pty_session.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"
#include "support/test_board.h"
#include "support/wait.h"

namespace vella::testing {
namespace {

using std::chrono::milliseconds;

// GNU screen erases without the current background: the menu must still be
// black from edge to edge, every cell in the colours the program gave it.
TEST(TerminalE2eTest, InsideGnuScreenEveryCellHasTheMenusColours) {
  TempDir dir;
  dir.MakeDirectory("sockets");
  ASSERT_EQ(chmod((dir / "sockets").c_str(), 0700), 0);
  PtySession s({.args = {"-q", "-c", "/dev/null", VELLA_BINARY, "setup"},
                .cwd = dir.path(),
                .env = {"SCREENDIR=" + (dir / "sockets").string()},
                .program = "/usr/bin/screen"});
  ASSERT_TRUE(s.WaitForText(3, 2, "Enter your BBS Name........ ? ")) << s.RowText(3);
  // screen passes the rest on in its own time.
  PumpUntil(s, [&] {
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        if (s.Cell(r, c).default_background || s.Cell(r, c).background != 0) return false;
    return true;
  });
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      CellInfo cell = s.Cell(r, c);
      ASSERT_FALSE(cell.default_background) << r << "," << c << ": " << s.RowText(r);
      ASSERT_EQ(cell.background, 0) << r << "," << c;
    }
  EXPECT_EQ(s.Cell(1, 15).foreground, 11);
  EXPECT_EQ(s.Cell(3, 2).foreground, 14);
  s.Send("\x03");  // Ctrl+C ends the setup run; screen ends with it
  ASSERT_TRUE(s.WaitForExit());
}

// The key that ends the pause is only looked at: the board, reading the
// terminal after the run, gets it.
TEST(TerminalE2eTest, TheKeyThatEndsThePauseIsLeftForTheBoard) {
  TestBoard board;
  board.WriteRecord(98);
  // The board stands for itself as a shell: it runs the program, then reads
  // one key in raw mode, giving up after two seconds.
  const std::string board_script =
      "\"$0\"; stty -icanon -echo min 0 time 20; key=$(dd bs=1 count=1 2>/dev/null);"
      " printf 'board read [%s]' \"$key\"";
  PtySession s({.args = {"-c", board_script, VELLA_BINARY},
                .cwd = board / TestBoard::kWorkDir,
                .env = board.Env({}, /*log=*/false),
                .program = "/bin/sh",
                .clean_env = true});
  ASSERT_TRUE(s.WaitForText(10, 15, kWinningMessage));
  // Raw mode: the key counts at once, not in a line still being typed.
  ASSERT_TRUE(WaitForRawMode(s));
  s.Send("k");
  ASSERT_TRUE(s.WaitForExit());
  EXPECT_NE(s.RawOutput().find("board read [k]"), std::string::npos) << s.RawOutput();
  EXPECT_EQ(board.Read(TestBoard::kScreen).size(), 1719u);
}

}  // namespace
}  // namespace vella::testing
