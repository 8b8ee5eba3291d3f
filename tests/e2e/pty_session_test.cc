// The harness itself, against small system programs.
#include "support/pty_session.h"

#include <gtest/gtest.h>

namespace vella::testing {
namespace {

TEST(PtySessionTest, ShowsCellsColoursAndCursorAsATerminalWould) {
  // With no other argument, printf takes the string as its format: go to row 2, column 3, write
  // "Ab" in bright blue on red, then reset, bold, red and a UTF-8 square.
  PtySession session(
      {.args = {"\033[2;3H\033[94;41mAb\033[0;1;31m\xe2\x96\xa0"}, .program = "/usr/bin/printf"});
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ExitStatus(), 0);
  EXPECT_EQ(session.RowText(2).substr(0, 7), "  Ab\xe2\x96\xa0");
  EXPECT_EQ(session.RowText(2).size(), 80u + 2);  // trailing blanks kept; one 3-byte glyph
  PtySession::CellInfo a = session.Cell(2, 3);
  EXPECT_EQ(a.character, U'A');
  // Colours count in the PC's order, not in ANSI order: blue is 1, red is 4, and bright adds 8. So
  // SGR 94 reads back as 1 + 8 = 9.
  EXPECT_EQ(a.foreground, 9);                   // bright blue
  EXPECT_EQ(a.background, 4);                   // red
  EXPECT_EQ(session.Cell(2, 5).foreground, 4);  // bold is not bright on xterm
  EXPECT_EQ(session.Cell(1, 1).foreground, 7);  // the terminal's default colours
  EXPECT_EQ(session.Cell(1, 1).background, 0);
  EXPECT_EQ(session.CursorRow(), 2);
  EXPECT_EQ(session.CursorColumn(), 6);

  PtySession linux_console(
      {.args = {"\033[1;31mX"}, .term = "linux", .program = "/usr/bin/printf"});
  ASSERT_TRUE(linux_console.WaitForExit());
  // The same bold red as above, but with this TERM bold brightens: 4 + 8 = 12.
  EXPECT_EQ(linux_console.Cell(1, 1).foreground, 12);
}

TEST(PtySessionTest, PassesSizeTermEnvironmentAndDirectory) {
  PtySession session({.args = {"-c", "stty size; echo \"$TERM:$EXTRA:$HOME\"; pwd; exit 3"},
                      .cwd = "/tmp",
                      .env = {"EXTRA=x"},
                      .rows = 30,
                      .columns = 100,
                      .term = "linux",
                      .program = "/bin/sh",
                      .clean_env = true});
  ASSERT_TRUE(session.WaitForExit());
  EXPECT_EQ(session.ExitStatus(), 3);
  EXPECT_EQ(session.RowText(1).substr(0, 6), "30 100");
  // The blank after the last colon is row padding, which proves that HOME came through empty under
  // clean_env.
  EXPECT_EQ(session.RowText(2).substr(0, 9), "linux:x: ");
  EXPECT_EQ(session.RowText(3).substr(0, 5), "/tmp ");
}

TEST(PtySessionTest, TypesKeysAndReadsTheTerminalModes) {
  // Echo goes off before "ready" is printed, so once the text shows, the mode check below can't
  // run too early.
  PtySession session({.args = {"-c", "stty -echo; printf ready; read line; echo \" got:$line\""},
                      .program = "/bin/sh"});
  ASSERT_TRUE(session.WaitForText(1, 1, "ready"));
  EXPECT_NE(session.InitialMode().c_lflag & ECHO, 0u);
  EXPECT_EQ(session.Mode().c_lflag & ECHO, 0u);
  session.Send("hi\r");
  // Column 6 follows the five letters of "ready" directly; an echoed "hi" would have pushed this
  // text along.
  ASSERT_TRUE(session.WaitForText(1, 6, " got:hi"));
  ASSERT_TRUE(session.WaitForExit());
}

TEST(PtySessionTest, RunsWithoutATerminal) {
  for (bool use_files : {false, true}) {
    SCOPED_TRACE(use_files ? "files" : "pipes");
    // cat returns only at the end of the input, and "ok" appears only if neither standard input
    // nor standard output is a terminal.
    PlainRun run = RunWithoutTerminal({.args = {"-c",
                                                "cat; test -t 0 || test -t 1 || echo ok; "
                                                "echo err >&2; exit 4"},
                                       .program = "/bin/sh",
                                       .input = "in\n",
                                       .use_files = use_files});
    EXPECT_EQ(run.output, "in\nok\n");
    EXPECT_EQ(run.errors, "err\n");
    EXPECT_EQ(run.exit_status, 4);
  }
}

}  // namespace
}  // namespace vella::testing
