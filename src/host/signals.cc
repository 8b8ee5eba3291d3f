#include "host/signals.h"

#include <errno.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace vella::host {
namespace {

volatile sig_atomic_t termination = 0;
volatile sig_atomic_t stop_request = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t window_change = 0;

constexpr std::array<int, 8> kHandled = {SIGINT,  SIGTERM, SIGHUP,   SIGQUIT,
                                         SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE};
std::array<struct sigaction, kHandled.size()> saved{};
bool installed = false;
// The mask the run was started with, while HoldSignals holds them back.
std::optional<sigset_t> held_from;

extern "C" void RecordSignal(int signal) {
  switch (signal) {
    case SIGTSTP:
      stop_request = 1;
      break;
    case SIGCONT:
      continued = 1;
      break;
    case SIGWINCH:
      window_change = 1;
      break;
    default:
      if (termination == 0) termination = signal;
  }
}

bool Take(volatile sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}

}  // namespace

void HoldSignals() {
  sigset_t hold = RecordedSignals();
  sigaddset(&hold, SIGPIPE);
  sigset_t previous;
  if (sigprocmask(SIG_BLOCK, &hold, &previous) == 0) held_from = previous;
}

void InstallSignalHandlers() {
  if (installed) return;
  for (size_t i = 0; i < kHandled.size(); ++i) {
    struct sigaction action {};
    // No SA_RESTART: a blocking read or wait returns, so the run sees the
    // signal at once.
    action.sa_handler = kHandled[i] == SIGPIPE ? SIG_IGN : RecordSignal;
    sigemptyset(&action.sa_mask);
    sigaction(kHandled[i], &action, &saved[i]);
  }
  installed = true;
  // What came while held is handled now (a SIGPIPE is dropped, as ignored).
  if (held_from) {
    sigprocmask(SIG_SETMASK, &*held_from, nullptr);
    held_from.reset();
  }
}

void ResetSignalDispositions() {
  if (!installed) return;
  for (size_t i = 0; i < kHandled.size(); ++i) sigaction(kHandled[i], &saved[i], nullptr);
  installed = false;
}

void AddSignalsToDefault(sigset_t& set) {
  for (size_t i = 0; i < kHandled.size(); ++i) {
    struct sigaction given {};
    if (installed) {
      given = saved[i];
    } else if (sigaction(kHandled[i], nullptr, &given) != 0) {
      continue;
    }
    if (given.sa_handler != SIG_IGN) sigaddset(&set, kHandled[i]);
  }
}

sigset_t RecordedSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kHandled) {
    if (signal != SIGPIPE) sigaddset(&set, signal);
  }
  return set;
}

bool SignalWaiting() {
  return termination != 0 || stop_request != 0 || continued != 0 || window_change != 0;
}

int PendingTermination() {
  if (termination != 0 || !held_from) return termination;
  sigset_t pending;
  if (sigpending(&pending) != 0) return 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    // One the run was started with blocked stays its starter's business.
    if (sigismember(&pending, signal) == 1 && sigismember(&*held_from, signal) == 0) return signal;
  }
  return 0;
}

void ThrowIfTerminated() {
  if (int signal = termination; signal != 0) throw Terminated(signal);
}

int PollUnlessSignalled(pollfd* fds, nfds_t count, std::optional<std::chrono::milliseconds> timeout,
                        bool (*stop)()) {
  InstallSignalHandlers();
  sigset_t recorded = RecordedSignals();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &recorded, &previous);
  int result = -1;
  int error = EINTR;
  if (!stop()) {
    timespec limit{};
    if (timeout) {
      long long ms = std::clamp<long long>(timeout->count(), 0, 1LL << 30);
      limit = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    }
    result = ppoll(fds, count, timeout ? &limit : nullptr, &previous);
    error = errno;
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return result;
}

bool TakeStopRequest() { return Take(stop_request); }
bool TakeContinued() { return Take(continued); }
bool TakeWindowChange() { return Take(window_change); }

void StopSelf() {
  struct sigaction mine {};
  struct sigaction deflt {};
  deflt.sa_handler = SIG_DFL;
  sigemptyset(&deflt.sa_mask);
  sigaction(SIGTSTP, &deflt, &mine);
  raise(SIGTSTP);  // the process stops here until SIGCONT
  sigaction(SIGTSTP, &mine, nullptr);
}

void ReRaise(int signal) {
  struct sigaction deflt {};
  deflt.sa_handler = SIG_DFL;
  sigemptyset(&deflt.sa_mask);
  sigaction(signal, &deflt, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);  // a signal whose default is to go on (none of ours)
}

}  // namespace vella::host
