// The prompts fed any keys, at any place on the screen: whenever the editor
// waits for a key its cursor is on the 80x25 screen, a text reply is never
// longer than 255 characters, and the prompt ends only by Enter, by Ctrl+C
// (the run's normal end) or by the end of the input (a failure).
//
// Input: a byte choosing the prompt (bit 0: number), the row and column it
// starts at, the prompt's length, then chunks of a header byte (low five
// bits: length; 0x20: typed after a pause longer than the Escape timeout)
// and that many bytes of keys.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/output.h"
#include "console/prompt.h"
#include "console/run_end.h"
#include "host/failure.h"
#include "host/fake_terminal.h"

namespace {

using vella::host::milliseconds;

void Check(bool condition) {
  if (!condition) abort();
}

void CheckCursor(const vella::ConsoleState& state) {
  Check(state.row >= 1 && state.row <= vella::kScreenRows);
  Check(state.column >= 1 && state.column <= vella::kScreenColumns);
}

// The fake terminal, with the cursor checked each time the program reads.
class CheckedTerminal final : public vella::host::Terminal {
 public:
  vella::host::FakeTerminal fake;
  const vella::Console* console = nullptr;
  bool ended = false;  // a read found the end of the input

  void Write(std::string_view bytes) override { fake.Write(bytes); }
  vella::host::ReadStatus Read(std::string& out, std::optional<milliseconds> timeout) override {
    if (console != nullptr) CheckCursor(console->state());
    vella::host::ReadStatus status = fake.Read(out, timeout);
    if (status == vella::host::ReadStatus::kEnd) ended = true;
    return status;
  }
  vella::host::ReadStatus WaitForInput(std::optional<milliseconds> timeout) override {
    if (console != nullptr) CheckCursor(console->state());
    return fake.WaitForInput(timeout);
  }
  vella::host::Clock::time_point Now() const override { return fake.Now(); }
  void Sleep(milliseconds duration) override { fake.Sleep(duration); }
  vella::host::WindowSize Size() const override { return fake.Size(); }
  const vella::host::TerminalProfile& Profile() const override { return fake.Profile(); }
  void EnterRawMode() override { fake.EnterRawMode(); }
  void RestoreMode() override { fake.RestoreMode(); }
  void ReassertMode() override { fake.ReassertMode(); }
  bool InRawMode() const override { return fake.InRawMode(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const bool number = data[0] & 1;
  const int row = 1 + data[1] % vella::kTextRows;  // where MoveCursor can go
  const int column = 1 + data[2] % vella::kScreenColumns;
  const std::string prompt(data[3] % 100, 'P');
  std::string_view input(reinterpret_cast<const char*>(data) + 4, size - 4);

  CheckedTerminal terminal;
  bool ctrl_c = false;
  while (!input.empty()) {
    uint8_t header = static_cast<uint8_t>(input[0]);
    input.remove_prefix(1);
    std::string_view chunk = input.substr(0, header & 0x1F);
    input.remove_prefix(chunk.size());
    ctrl_c = ctrl_c || chunk.find('\x03') != std::string_view::npos;
    terminal.fake.Type(std::string(chunk), milliseconds(header & 0x20 ? 60 : 0));
  }
  terminal.fake.EndInput();

  vella::Console console(terminal);
  vella::ConsoleScope scope(console);
  terminal.console = &console;
  vella::MoveCursor(row, column);
  try {
    if (number) {
      int32_t value = 0;
      vella::PromptNumber(prompt, value);
    } else {
      std::string text = vella::PromptForText(prompt);
      Check(text.size() <= 255);
    }
  } catch (const vella::RunEnd&) {
    Check(ctrl_c);
  } catch (const vella::Failure&) {
    Check(terminal.ended);
  }
  CheckCursor(console.state());
  return 0;
}
