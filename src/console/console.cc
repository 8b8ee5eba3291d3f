#include "console/console.h"

#include <chrono>
#include <string>
#include <utility>

#include "console/terminal_replies.h"
#include "host/failure.h"
#include "host/signals.h"

namespace vella {
namespace {

Console* current_console = nullptr;

}  // namespace

Console::Console(host::Terminal& terminal)
    : terminal_(terminal), keyboard_(terminal.Profile()), renderer_(terminal) {}

void Console::Flush() {
  if (!asked_cursor_style_ && renderer_.SetsShape(state_)) AskCursorStyle();
  renderer_.Flush(state_);
}

// The cursor's style is given back at the end as the terminal reports it:
// the sequence for "the terminal's own" is a blinking block on most. A
// terminal that does not answer (the Linux console, GNU screen) gets that
// sequence as before. Asked once, and only by a run that shapes the cursor.
void Console::AskCursorStyle() {
  asked_cursor_style_ = true;
  const host::TerminalProfile& profile = terminal_.Profile();
  if (!host::FamilyRow(profile.family).answers_cursor_style || !profile.keyboard_is_terminal)
    return;
  // Answers come as input: in raw mode they are neither echoed nor held
  // back until a line ends.
  terminal_.EnterRawMode();
  terminal_.Write(kAskCursorStyle);
  // Nearly always answered within a millisecond; over a slow line later.
  constexpr host::milliseconds kPatience(300);
  host::Clock::time_point deadline = terminal_.Now() + kPatience;
  std::string bytes;
  TerminalReplies replies;
  for (;;) {
    TakeReplies(bytes, replies);
    host::Clock::time_point now = terminal_.Now();
    if (replies.attributes || now >= deadline) break;
    host::ReadStatus status =
        terminal_.Read(bytes, std::chrono::ceil<host::milliseconds>(deadline - now));
    if (status == host::ReadStatus::kEnd) break;
    if (status == host::ReadStatus::kInterrupted) AttendToSignals();
  }
  replies_due_ = !replies.attributes;
  if (replies.cursor_style) renderer_.TerminalsCursorStyle(*replies.cursor_style);
  // Keys typed meanwhile are keys.
  if (!bytes.empty()) {
    keyboard_.Receive(bytes, terminal_.Now());
    keys_while_asking_ = true;
  }
}

void Console::TakeLateReplies(std::string& bytes) {
  if (!replies_due_) return;
  TerminalReplies replies;
  TakeReplies(bytes, replies);
  if (replies.cursor_style) renderer_.TerminalsCursorStyle(*replies.cursor_style);
  if (replies.attributes) replies_due_ = false;
}

void Console::Sound(Tone tone, host::Clock::duration length) {
  if (tone_end_) {
    host::Clock::time_point now = terminal_.Now();
    if (now < *tone_end_) Pause(std::chrono::ceil<host::milliseconds>(*tone_end_ - now));
    host::ThrowIfTerminated();
  }
  state_.bell_tone = tone;
  ++state_.bells;
  state_.touched = true;
  Flush();
  state_.bell_tone.reset();
  tone_end_ = terminal_.Now() + length;
}

void Console::Pause(host::milliseconds duration) {
  Flush();
  terminal_.Sleep(duration);
}

host::ReadStatus Console::ReadInput(std::optional<host::milliseconds> timeout) {
  std::string bytes;
  host::ReadStatus status = Attended([&] { return terminal_.Read(bytes, timeout); });
  TakeLateReplies(bytes);
  if (!bytes.empty()) keyboard_.Receive(bytes, terminal_.Now());
  return status;
}

host::ReadStatus Console::AwaitInput(std::optional<host::milliseconds> timeout) {
  return Attended([&] { return terminal_.WaitForInput(timeout); });
}

// Keys one by one (raw mode: a key counts at once, not only after Enter),
// then the screen shown, then `wait` on the terminal, then the signals seen
// to. Raw mode comes first: a reply typed the moment its prompt shows must
// not meet the terminal's own line editing, which would make its Enter a
// line feed (Ctrl+J) and echo it.
template <typename Wait>
host::ReadStatus Console::Attended(Wait wait) {
  terminal_.EnterRawMode();
  Flush();
  // Keys that came in with the terminal's answers are there already.
  host::ReadStatus status =
      std::exchange(keys_while_asking_, false) ? host::ReadStatus::kData : wait();
  AttendToSignals();
  return status;
}

// Acts on the signals that arrived while the program waited: ends the run on
// a termination, hands the terminal back on a stop, redraws after a
// continue or a change of the window.
void Console::AttendToSignals() {
  host::ThrowIfTerminated();
  bool redraw = false;
  if (host::TakeStopRequest()) {
    Finish();
    InTerminalsOwnMode(host::StopSelf);
    redraw = true;
  }
  if (host::TakeContinued()) {
    terminal_.ReassertMode();
    redraw = true;
  }
  if (host::TakeWindowChange()) redraw = true;
  if (redraw) {
    Invalidate();
    Flush();
  }
}

Console& CurrentConsole() {
  if (current_console == nullptr) Fail("no console");
  return *current_console;
}

ConsoleScope::ConsoleScope(Console& console) : previous_(current_console) {
  current_console = &console;
}

ConsoleScope::~ConsoleScope() { current_console = previous_; }

}  // namespace vella
