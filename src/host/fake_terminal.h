// A terminal for in-process tests: it records every write, serves scripted
// input at scripted times and keeps a clock that only moves when the program
// waits, so timing rules are tested without real time passing.
#ifndef VELLA_HOST_FAKE_TERMINAL_H_
#define VELLA_HOST_FAKE_TERMINAL_H_

#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>

#include "host/terminal.h"

namespace vella::host {

// The profile of a terminal whose environment holds `variables`, each
// NAME=value.
TerminalProfile ProfileOf(std::initializer_list<std::string_view> variables);

class FakeTerminal final : public Terminal {
 public:
  FakeTerminal();

  // Input `bytes` becomes readable `after` the previously scripted input (or
  // the start) on the fake clock.
  void Type(std::string bytes, milliseconds after = milliseconds(0));
  // Input ends once everything scripted has been read.
  void EndInput() { input_ends_ = true; }

  std::string output;          // everything written so far
  int writes = 0;              // how many Write calls it took
  std::string shown_at_sleep;  // the output as it stood when the last Sleep began
  bool raw = false;
  WindowSize size;
  TerminalProfile profile = ProfileOf({"TERM=xterm"});

  void Write(std::string_view bytes) override;
  ReadStatus Read(std::string& out, std::optional<milliseconds> timeout) override;
  ReadStatus WaitForInput(std::optional<milliseconds> timeout) override;
  Clock::time_point Now() const override { return now_; }
  void Sleep(milliseconds duration) override {
    shown_at_sleep = output;
    now_ += duration;
  }
  WindowSize Size() const override { return size; }
  const TerminalProfile& Profile() const override { return profile; }
  void EnterRawMode() override { raw = true; }
  void RestoreMode() override { raw = false; }
  void ReassertMode() override {}
  bool InRawMode() const override { return raw; }

 private:
  // Moves the clock to when the next input arrives, or by `timeout` when
  // that is sooner: kData when input is there.
  ReadStatus AwaitNext(std::optional<milliseconds> timeout);

  struct Chunk {
    Clock::time_point at;
    std::string bytes;
  };
  std::deque<Chunk> script_;
  Clock::time_point now_;
  Clock::time_point last_scripted_;
  bool input_ends_ = false;
};

}  // namespace vella::host

#endif  // VELLA_HOST_FAKE_TERMINAL_H_
