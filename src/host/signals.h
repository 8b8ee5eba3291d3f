// Signals from outside the run. The handlers only record what arrived; the
// run acts on it at safe points: a termination never lands between reading
// the record and having it on disk, and the terminal is always put back.
#ifndef VELLA_HOST_SIGNALS_H_
#define VELLA_HOST_SIGNALS_H_

#include <poll.h>
#include <signal.h>

#include <chrono>
#include <initializer_list>
#include <optional>

#include "host/unwind.h"

namespace vella::host {

// The run is being ended from outside (SIGINT, SIGTERM, SIGHUP, SIGQUIT).
// Thrown at a safe point; the entry point cleans up and re-raises.
struct Terminated : Unwind {
  explicit Terminated(int signal) : signal(signal) {}
  int signal;
};

// For the real program, at its start: the signals the handlers record, and
// SIGPIPE, are held back until the run first waits (PollUnlessSignalled, a
// started program), which installs the handlers and lets through what came
// meanwhile. A run that never waits, an ordinary call, installs none; a
// termination held back is still seen (PendingTermination) and ends it.
// While they are held a write to a pipe whose reader went away fails with
// EPIPE all the same.
void HoldSignals();
// Records SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT and SIGWINCH;
// ignores SIGPIPE, so a write to a pipe whose reader went away fails with
// EPIPE (a Failure, with its report) rather than ending the run by a signal.
// This is the one place SIGPIPE is dealt with: programs started from here get
// it back (see AddSignalsToDefault). Then lets through what HoldSignals held
// back. Once is enough; again does nothing.
void InstallSignalHandlers();
// For a program with no console to put back before it stops: SIGTSTP,
// SIGCONT and SIGWINCH keep their default actions, so Ctrl+Z stops it even
// while it waits for a lock. Before InstallSignalHandlers.
void KeepJobControlSignals();
// Puts every disposition back as it was before InstallSignalHandlers, for
// code that installed them only for a while (tests).
void ResetSignalDispositions();
// Adds to `set` the signals that a program started from here must find at
// their default action: those this run was given at their default (or
// caught), whatever it does with them now. An exec resets a handler but not
// an ignored signal, so without this the program would inherit SIGPIPE
// ignored.
void AddSignalsToDefault(sigset_t& set);

// The signals whose arrival the handlers record.
sigset_t RecordedSignals();
// The set of `signals`, made at compile time in the C library's layout:
// signal n is bit n - 1 of an array of unsigned longs.
constexpr sigset_t SignalSet(std::initializer_list<int> signals) {
  constexpr int kWordBits = 8 * sizeof(unsigned long);
  sigset_t set{};
  for (int signal : signals)
    set.__val[(signal - 1) / kWordBits] |= 1UL << ((signal - 1) % kWordBits);
  return set;
}
// True while a recorded signal has not yet been acted on.
bool SignalWaiting();
// The termination signal that arrived (or is held back), or 0.
int PendingTermination();
// Throws Terminated when a termination signal has arrived. One held back
// (HoldSignals) is seen once the run waits, or by PendingTermination at its
// end.
void ThrowIfTerminated();

// poll() that no recorded signal slips past: the signals are held back while
// `stop` looks at their flags and let through only inside the wait, which
// one of them then interrupts. A signal that came just before the wait
// would otherwise be slept through, a key or the whole timeout long.
// -1 with EINTR when `stop` is true. No `timeout`: as long as it takes.
int PollUnlessSignalled(pollfd* fds, nfds_t count, std::optional<std::chrono::milliseconds> timeout,
                        bool (*stop)());
// A system call that sleeps in the kernel until it is done, `wait(context)`
// (fcntl with F_SETLKW), under the same rule: the recorded signals are let
// through only inside it. A timer ends it at `deadline` (-1 with ETIMEDOUT)
// and, when `terminations_end_it`, a termination signal does (-1 with
// EINTR); otherwise the terminations stay held back until it is over. Called
// again when another signal interrupted it; otherwise what it returned.
int WaitUnlessSignalled(int (*wait)(void* context), void* context,
                        std::chrono::steady_clock::time_point deadline, bool terminations_end_it);
// Each is true once per arrival of its signal.
bool TakeStopRequest();
bool TakeContinued();
bool TakeWindowChange();

// Stops the process as SIGTSTP's default would; returns once continued.
void StopSelf();
// Ends the process by `signal` with its default action, after cleanup.
[[noreturn]] void ReRaise(int signal);

}  // namespace vella::host

#endif  // VELLA_HOST_SIGNALS_H_
