// The program's entry point: the real terminal on standard input and output.
#include <unistd.h>

#include <string_view>
#include <vector>

#include "app/main_flow.h"
#include "host/board.h"
#include "host/file.h"
#include "host/signals.h"
#include "host/terminal.h"
#include "host/terminal_profile.h"

int main(int argc, char** argv) {
  // Before anything is opened: a closed descriptor would be the next file's,
  // and what the run writes to the terminal would land in the record.
  vella::host::OpenStandardDescriptors();
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  vella::host::HoldSignals();
  // The board's settings before the terminal, whose charset is one of them.
  vella::host::LoadBoardSettings(environ);
  const vella::host::BoardSettings& board = vella::host::Board();
  int status;
  {
    vella::host::PosixTerminal terminal(0, 1,
                                        vella::host::DescribeTerminal(environ, board.charset));
    status = vella::RunProgram(terminal, arguments, board);
  }
  // Ended from outside: everything is put back; end the way the signal asks,
  // so whoever sent it sees it.
  if (int signal = vella::host::PendingTermination(); signal != 0) vella::host::ReRaise(signal);
  return status;
}
