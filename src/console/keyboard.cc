#include "console/keyboard.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "console/console.h"
#include "console/input.h"
#include "console/key_decoder.h"
#include "console/output.h"
#include "console/run_end.h"
#include "host/failure.h"

namespace vella {
namespace {

using host::milliseconds;
using host::ReadStatus;

milliseconds Waited(const Console& console) {
  return std::chrono::duration_cast<milliseconds>(console.terminal.Now() - console.input_since);
}

// Every whole key in the console's input into the keyboard buffer. Once the
// input has ended, a sequence cut short is taken as it stands.
void DecodeInput(Console& console, bool input_ended) {
  while (!console.input.empty()) {
    milliseconds waited = input_ended ? kEscapeTimeout : Waited(console);
    DecodedKey key = console.decoder.Decode(console.input, waited);
    if (key.consumed == 0) return;
    console.input.erase(0, key.consumed);
    console.keys += key.key;
    if (key.beep) ++console.state.bells;
  }
}

[[noreturn]] void InputEnded() { Fail("the keyboard input has ended"); }

}  // namespace

std::string ReadKey() {
  Console& console = CurrentConsole();
  if (console.keys.empty()) DecodeInput(console, false);
  if (console.keys.empty()) {
    ReadStatus status = FillInput(milliseconds(0));
    DecodeInput(console, status == ReadStatus::kEnd);
    if (console.keys.empty()) {
      if (status == ReadStatus::kEnd) InputEnded();
      return "";
    }
  }
  size_t length = !console.scan_code_pending && console.keys[0] == '\0' ? 2 : 1;
  std::string key = console.keys.substr(0, length);
  console.keys.erase(0, length);
  console.scan_code_pending = false;
  return key;
}

void WaitForKey() {
  Console& console = CurrentConsole();
  for (;;) {
    DecodeInput(console, false);
    if (!console.keys.empty()) return;
    // The start of a sequence waits only until it is known to be complete.
    std::optional<milliseconds> timeout;
    if (!console.input.empty())
      timeout = std::max(milliseconds(0), kEscapeTimeout - Waited(console));
    if (FillInput(timeout) == ReadStatus::kEnd) {
      DecodeInput(console, true);
      if (console.keys.empty()) InputEnded();
      return;
    }
  }
}

char WaitChar() {
  WaitForKey();
  Console& console = CurrentConsole();
  bool scan_code = console.scan_code_pending;
  char character = console.keys[0];
  console.keys.erase(0, 1);
  console.scan_code_pending = !scan_code && character == '\0';
  // At the menu's one question the only other outcome of Ctrl+C would be
  // saving the setup: it ends the run instead, as during a reply.
  if (!scan_code && character == kCtrlC) BreakRun();
  return character;
}

void BreakRun() {
  Console& console = CurrentConsole();
  // What was typed ahead is not for the shell either.
  FillInput(milliseconds(0));
  console.keys.clear();
  console.input.clear();
  console.scan_code_pending = false;
  WriteText("*Break*", kLineEnd);
  EndRun();  // the top of the run closes every file
}

}  // namespace vella
