#include "console/console.h"

#include "host/failure.h"

namespace vella {
namespace {

Console* current_console = nullptr;

}  // namespace

Console::Console(host::Terminal& terminal)
    : terminal(terminal), decoder(terminal.Profile()), renderer_(terminal) {}

Console& CurrentConsole() {
  if (current_console == nullptr) Fail("no console");
  return *current_console;
}

ConsoleScope::ConsoleScope(Console& console) : previous_(current_console) {
  current_console = &console;
}

ConsoleScope::~ConsoleScope() { current_console = previous_; }

}  // namespace vella
