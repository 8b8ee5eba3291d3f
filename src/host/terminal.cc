#include "host/terminal.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/failure.h"
#include "host/signals.h"

namespace vella::host {

PosixTerminal::PosixTerminal(int input_fd, int output_fd, const TerminalProfile& profile)
    : input_fd_(input_fd),
      output_fd_(output_fd),
      input_is_terminal_(isatty(input_fd) == 1),
      output_is_terminal_(isatty(output_fd) == 1),
      profile_(profile) {
  profile_.keyboard_is_terminal = input_is_terminal_;
}

PosixTerminal::~PosixTerminal() { RestoreMode(); }

void PosixTerminal::Write(std::string_view bytes) {
  // To a pipe nobody reads any more: EPIPE (the run ignores SIGPIPE).
  while (!bytes.empty()) {
    ssize_t n = write(output_fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(std::string("cannot write to the screen: ") + std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

ReadStatus PosixTerminal::PollInput(std::optional<milliseconds> timeout) {
  if (input_ended_) {
    if (timeout) Sleep(*timeout);
    return ReadStatus::kEnd;
  }
  pollfd p{input_fd_, POLLIN, 0};
  int ready = PollUnlessSignalled(&p, 1, timeout, SignalWaiting);
  if (ready < 0) {
    if (errno == EINTR) return ReadStatus::kInterrupted;
    input_ended_ = true;
    return ReadStatus::kEnd;
  }
  return ready == 0 ? ReadStatus::kTimeout : ReadStatus::kData;
}

ReadStatus PosixTerminal::Read(std::string& out, std::optional<milliseconds> timeout) {
  if (!unread_.empty()) {
    out += unread_;
    unread_.clear();
    return ReadStatus::kData;
  }
  if (ReadStatus status = PollInput(timeout); status != ReadStatus::kData) return status;
  char buffer[256];
  ssize_t n = read(input_fd_, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return ReadStatus::kInterrupted;
  if (n < 0 && errno == EAGAIN) return ReadStatus::kTimeout;
  if (n <= 0) {  // end of file, or the terminal is gone (EIO)
    input_ended_ = true;
    return ReadStatus::kEnd;
  }
  out.append(buffer, static_cast<size_t>(n));
  return ReadStatus::kData;
}

ReadStatus PosixTerminal::WaitForInput(std::optional<milliseconds> timeout) {
  if (!unread_.empty()) return ReadStatus::kData;
  // A pipe or a file is read: only at its end can it be told from input.
  if (!input_is_terminal_) return Read(unread_, timeout);
  return PollInput(timeout);
}

void PosixTerminal::Sleep(milliseconds duration) {
  // A redraw or a stop must not cut a tone or a wait short: the rest of the
  // time is slept. A termination ends it; the caller looks at the flags.
  Clock::time_point deadline = Now() + duration;
  auto terminating = [] { return PendingTermination() != 0; };
  for (Clock::time_point now = Now(); now < deadline && !terminating(); now = Now()) {
    PollUnlessSignalled(nullptr, 0, std::chrono::ceil<milliseconds>(deadline - now), terminating);
  }
}

WindowSize PosixTerminal::Size() const {
  WindowSize size;
  winsize ws{};
  if (output_is_terminal_ && ioctl(output_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 &&
      ws.ws_col > 0) {
    size.rows = ws.ws_row;
    size.columns = ws.ws_col;
  }
  return size;
}

void PosixTerminal::EnterRawMode() {
  if (saved_mode_ || !input_is_terminal_) return;
  termios mode{};
  if (tcgetattr(input_fd_, &mode) != 0) return;
  saved_mode_ = mode;
  // Input only: output processing stays, so a program run from here (the
  // command interpreter) prints its lines as usual.
  mode.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_cflag |= CS8;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  raw_mode_ = mode;
  // TCSANOW keeps what was typed ahead.
  tcsetattr(input_fd_, TCSANOW, &mode);
}

void PosixTerminal::ReassertMode() {
  if (saved_mode_) tcsetattr(input_fd_, TCSANOW, &raw_mode_);
}

void PosixTerminal::RestoreMode() {
  if (!saved_mode_) return;
  tcsetattr(input_fd_, TCSADRAIN, &*saved_mode_);
  saved_mode_.reset();
}

}  // namespace vella::host
