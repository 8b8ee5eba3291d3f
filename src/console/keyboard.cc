#include "console/keyboard.h"

#include "console/console.h"
#include "console/output.h"
#include "console/pc_keys.h"
#include "console/run_end.h"
#include "host/failure.h"

namespace vella {
namespace {

using host::milliseconds;
using host::ReadStatus;

// Every whole key in the console's input into the keyboard buffer. Once the
// input has ended, a sequence cut short is taken as it stands.
void DecodeInput(Console& console, bool input_ended) {
  console.Beep(console.keyboard().Decode(console.Now(), input_ended));
}

[[noreturn]] void InputEnded() { Fail("the keyboard input has ended"); }

}  // namespace

std::string ReadKey() {
  Console& console = CurrentConsole();
  KeyboardBuffer& keyboard = console.keyboard();
  if (!keyboard.HasKey()) DecodeInput(console, false);
  if (!keyboard.HasKey()) {
    ReadStatus status = console.ReadInput(milliseconds(0));
    DecodeInput(console, status == ReadStatus::kEnd);
    if (!keyboard.HasKey()) {
      if (status == ReadStatus::kEnd) InputEnded();
      return "";
    }
  }
  return keyboard.TakeKey();
}

void WaitForKey() {
  Console& console = CurrentConsole();
  KeyboardBuffer& keyboard = console.keyboard();
  for (;;) {
    DecodeInput(console, false);
    if (keyboard.HasKey()) return;
    // The start of a sequence waits only until it is known to be complete.
    if (console.ReadInput(keyboard.UntilComplete(console.Now())) == ReadStatus::kEnd) {
      DecodeInput(console, true);
      if (!keyboard.HasKey()) InputEnded();
      return;
    }
  }
}

bool KeyWaiting() { return !CurrentConsole().keyboard().Empty(); }

bool ScanCodePending() { return CurrentConsole().keyboard().ScanCodePending(); }

char WaitChar() {
  WaitForKey();
  KeyboardBuffer& keyboard = CurrentConsole().keyboard();
  bool scan_code = keyboard.ScanCodePending();
  char character = keyboard.TakeByte();
  // At the menu's one question the only other outcome of Ctrl+C would be
  // saving the setup: it ends the run instead, as during a reply.
  if (!scan_code && character == pc::kCtrlC) BreakRun();
  return character;
}

void BreakRun() {
  Console& console = CurrentConsole();
  // What was typed ahead is not for the shell either.
  console.ReadInput(milliseconds(0));
  console.keyboard().Clear();
  WriteText("*Break*", kLineEnd);
  EndRun();  // the top of the run closes every file
}

}  // namespace vella
