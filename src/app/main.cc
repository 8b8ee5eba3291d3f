// The program's entry point: the real terminal on standard input and output.
#include <string_view>
#include <vector>

#include "app/main_flow.h"
#include "host/terminal.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  vella::host::PosixTerminal terminal(0, 1);
  return vella::RunProgram(terminal, arguments);
}
