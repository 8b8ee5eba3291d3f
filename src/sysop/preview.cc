#include "sysop/preview.h"

#include <algorithm>

#include "console/console.h"
#include "console/output.h"
#include "host/terminal.h"
#include "text/cp437.h"

namespace vella::sysop {
namespace {

using Kind = DisplayToken::Kind;

// A terminal nobody looks at: a console on it is its screen model alone.
class Unseen final : public host::Terminal {
 public:
  void Write(std::string_view) override {}
  host::ReadStatus Read(std::string&, std::optional<host::milliseconds>) override {
    return host::ReadStatus::kEnd;
  }
  host::ReadStatus WaitForInput(std::optional<host::milliseconds>) override {
    return host::ReadStatus::kEnd;
  }
  host::Clock::time_point Now() const override { return {}; }
  void Sleep(host::milliseconds) override {}
  host::WindowSize Size() const override { return {}; }
  const host::TerminalProfile& Profile() const override { return profile_; }
  void EnterRawMode() override {}
  void RestoreMode() override {}
  void ReassertMode() override {}
  bool InRawMode() const override { return false; }

 private:
  host::TerminalProfile profile_;
};

}  // namespace

std::string ScreenMemory(const DisplayTokens& tokens) {
  Unseen terminal;
  Console console(terminal);
  ConsoleScope scope(console);
  DrawDisplayTokens(tokens);
  const ConsoleState& state = console.state();
  int rows = state.column == 1 && !state.wrap_pending ? state.row - 1 : state.row;
  std::string out;
  for (int r = 1; r <= std::max(rows, 1); ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      out += static_cast<char>(state.At(r, c).character);
      out += static_cast<char>(state.At(r, c).attribute);
    }
  }
  return out;
}

std::string PreviewText(const DisplayTokens& tokens) {
  std::string out;
  for (const DisplayToken& token : tokens) {
    if (token.kind == Kind::kLineEnd) out += '\n';
    if (token.kind != Kind::kText && token.kind != Kind::kSysopText) continue;
    for (char byte : token.text) AppendCp437AsUtf8(out, static_cast<uint8_t>(byte));
  }
  return out;
}

}  // namespace vella::sysop
