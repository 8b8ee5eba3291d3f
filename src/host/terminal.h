// The narrow interface to the machine around the program's console: the bytes
// going to the screen, the bytes coming from the keyboard, and the clock.
// PosixTerminal is the real one on standard input and output; tests use
// FakeTerminal, which keeps a script of input and a clock of its own.
#ifndef VELLA_HOST_TERMINAL_H_
#define VELLA_HOST_TERMINAL_H_

#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "host/terminal_profile.h"

namespace vella::host {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

enum class ReadStatus {
  kData,         // bytes were appended
  kTimeout,      // nothing arrived in time
  kEnd,          // input has ended (end of file, or the terminal went away)
  kInterrupted,  // a signal arrived; the caller looks at its flags and goes on
};

struct WindowSize {
  int rows = 25;
  int columns = 80;
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Writes all of `bytes` or throws a Failure.
  virtual void Write(std::string_view bytes) = 0;
  // Appends what input is available to `out`, waiting at most `timeout`
  // (no value: as long as it takes).
  virtual ReadStatus Read(std::string& out, std::optional<milliseconds> timeout) = 0;
  // Waits at most `timeout` until input is there and leaves it for the next
  // Read: kData when there is some. A key typed on a terminal stays in the
  // terminal's own queue, for whoever reads it after the program has ended.
  virtual ReadStatus WaitForInput(std::optional<milliseconds> timeout) = 0;
  virtual Clock::time_point Now() const = 0;
  virtual void Sleep(milliseconds duration) = 0;

  // What the screen is: its size (80x25 when output is no terminal) and what
  // the environment tells of the terminal, read once at the start.
  virtual WindowSize Size() const = 0;
  virtual const TerminalProfile& Profile() const = 0;

  // Keys arrive one by one, unechoed, Ctrl+C included. Idempotent.
  virtual void EnterRawMode() = 0;
  // Puts the terminal's input modes back as they were. Idempotent.
  virtual void RestoreMode() = 0;
  // Applies raw mode again if it is in force (someone else may have changed
  // the modes while the program was stopped).
  virtual void ReassertMode() = 0;
  // True between EnterRawMode and RestoreMode.
  virtual bool InRawMode() const = 0;
};

class PosixTerminal final : public Terminal {
 public:
  // `profile`: the terminal as the environment describes it.
  PosixTerminal(int input_fd, int output_fd, const TerminalProfile& profile);
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void Write(std::string_view bytes) override;
  ReadStatus Read(std::string& out, std::optional<milliseconds> timeout) override;
  ReadStatus WaitForInput(std::optional<milliseconds> timeout) override;
  Clock::time_point Now() const override { return Clock::now(); }
  void Sleep(milliseconds duration) override;
  WindowSize Size() const override;
  const TerminalProfile& Profile() const override { return profile_; }
  void EnterRawMode() override;
  void RestoreMode() override;
  void ReassertMode() override;
  bool InRawMode() const override { return saved_mode_.has_value(); }

 private:
  // Waits until the input can be read (or has ended).
  ReadStatus PollInput(std::optional<milliseconds> timeout);

  int input_fd_;
  int output_fd_;
  bool input_is_terminal_;  // asked once: raw mode is asked for before every read
  bool output_is_terminal_;
  bool input_ended_ = false;
  // Input that is no terminal cannot be looked at without reading it: what
  // WaitForInput read waits here for the next Read.
  std::string unread_;
  TerminalProfile profile_;
  std::optional<termios> saved_mode_;  // set while raw mode is in force
  termios raw_mode_{};
};

}  // namespace vella::host

#endif  // VELLA_HOST_TERMINAL_H_
