#include "console/input.h"

#include "console/console.h"

namespace vella {

host::ReadStatus FillInput(std::optional<host::milliseconds> timeout) {
  Console& console = CurrentConsole();
  console.Flush();
  console.terminal.EnterRawMode();
  bool was_empty = console.input.empty();
  host::ReadStatus status = console.terminal.Read(console.input, timeout);
  if (was_empty && !console.input.empty()) console.input_since = console.terminal.Now();
  return status;
}

bool KeyWaiting() {
  const Console& console = CurrentConsole();
  return !console.keys.empty() || !console.input.empty();
}

}  // namespace vella
