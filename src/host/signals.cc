#include "host/signals.h"

#include <errno.h>
#include <signal.h>
#include <sys/time.h>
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
// A program without a console of its own to put back leaves Ctrl+Z and the
// window size to the system.
bool job_control_kept = false;

bool Handles(int signal) {
  return !job_control_kept || (signal != SIGTSTP && signal != SIGCONT && signal != SIGWINCH);
}

// Made at compile time: every counted run holds and looks at these, and
// building them by sigaddset cost it more than its system calls do.
constexpr sigset_t kRecorded =
    SignalSet({SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH});
constexpr sigset_t kTerminations = SignalSet({SIGINT, SIGTERM, SIGHUP, SIGQUIT});
constexpr sigset_t kHeld =
    SignalSet({SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE});
// The mask the run was started with, while HoldSignals holds them back.
std::optional<sigset_t> held_from;

// Set while a wait in the kernel (WaitUnlessSignalled) is under way that a
// termination ends. No such call lets the signals through atomically, as
// ppoll() does, so a termination that came just before it began would be
// slept through: the handler sets the wait's timer ringing every
// millisecond until the wait has seen it (setitimer is one system call,
// safe in a handler). The interval timer, not a POSIX timer: timer_create
// would link the machinery of timers run in threads into every counted
// run's start-up.
volatile sig_atomic_t wait_timer_live = 0;
constexpr itimerval kEveryMillisecond = {{0, 1000}, {0, 1000}};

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
      if (wait_timer_live) {
        int error = errno;
        setitimer(ITIMER_REAL, &kEveryMillisecond, nullptr);
        errno = error;
      }
  }
}

extern "C" void IgnoreTimer(int) {}  // it only interrupts the wait

timeval ToTimeval(std::chrono::microseconds time) {
  return {static_cast<time_t>(time.count() / 1000000),
          static_cast<suseconds_t>(time.count() % 1000000)};
}

std::chrono::microseconds FromTimeval(const timeval& time) {
  return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
}

bool Take(volatile sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}

}  // namespace

void HoldSignals() {
  sigset_t previous;
  if (sigprocmask(SIG_BLOCK, &kHeld, &previous) == 0) held_from = previous;
}

void KeepJobControlSignals() { job_control_kept = true; }

void InstallSignalHandlers() {
  if (installed) return;
  for (size_t i = 0; i < kHandled.size(); ++i) {
    if (!Handles(kHandled[i])) continue;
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
  for (size_t i = 0; i < kHandled.size(); ++i) {
    if (Handles(kHandled[i])) sigaction(kHandled[i], &saved[i], nullptr);
  }
  installed = false;
}

void AddSignalsToDefault(sigset_t& set) {
  for (size_t i = 0; i < kHandled.size(); ++i) {
    struct sigaction given {};
    if (installed && Handles(kHandled[i])) {
      given = saved[i];
    } else if (sigaction(kHandled[i], nullptr, &given) != 0) {
      continue;
    }
    if (given.sa_handler != SIG_IGN) sigaddset(&set, kHandled[i]);
  }
}

sigset_t RecordedSignals() { return job_control_kept ? kTerminations : kRecorded; }

bool SignalWaiting() {
  return termination != 0 || stop_request != 0 || continued != 0 || window_change != 0;
}

int PendingTermination() {
  if (termination != 0 || !held_from) return termination;
  sigset_t pending;
  if (sigpending(&pending) != 0) return 0;
  // Nothing of the kind pending, as in nearly every run: no need to ask each.
  if ((pending.__val[0] & kTerminations.__val[0]) == 0) return 0;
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

int WaitUnlessSignalled(int (*wait)(void* context), void* context,
                        std::chrono::steady_clock::time_point deadline, bool terminations_end_it) {
  InstallSignalHandlers();
  sigset_t held = RecordedSignals();
  sigaddset(&held, SIGALRM);
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &held, &previous);
  // Inside the wait: the timer, and the terminations when they end it.
  sigset_t during = previous;
  if (!terminations_end_it) sigorset(&during, &during, &held);
  sigdelset(&during, SIGALRM);
  // No SA_RESTART: the timer's signal makes the call return.
  struct sigaction ring {};
  ring.sa_handler = IgnoreTimer;
  sigemptyset(&ring.sa_mask);
  struct sigaction alarm_before {};
  sigaction(SIGALRM, &ring, &alarm_before);

  // The timer rings at the deadline, and every millisecond after it, for
  // the same reason as after a termination. One already set (an exec keeps
  // it) gets back what was left of it.
  using std::chrono::microseconds;
  auto start = std::chrono::steady_clock::now();
  auto left = std::chrono::duration_cast<microseconds>(deadline - start);
  itimerval at = kEveryMillisecond;
  at.it_value = ToTimeval(std::max(left, microseconds(1)));
  itimerval before{};
  setitimer(ITIMER_REAL, &at, &before);
  wait_timer_live = terminations_end_it;
  int result = -1;
  int error = 0;
  for (;;) {
    if (terminations_end_it && termination != 0) {
      error = EINTR;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      error = ETIMEDOUT;
      break;
    }
    sigprocmask(SIG_SETMASK, &during, nullptr);
    result = wait(context);
    error = errno;
    sigprocmask(SIG_BLOCK, &held, nullptr);
    if (result != -1 || error != EINTR) break;
  }
  wait_timer_live = 0;
  if (microseconds set = FromTimeval(before.it_value); set.count() != 0) {
    auto spent = std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - start);
    before.it_value = ToTimeval(std::max(set - spent, microseconds(1)));
  }
  setitimer(ITIMER_REAL, &before, nullptr);
  // A ring that came after the wait was over is dropped.
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  timespec none{};
  sigtimedwait(&alarm, nullptr, &none);
  sigaction(SIGALRM, &alarm_before, nullptr);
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
