#include "console/wait.h"

#include <chrono>
#include <optional>

#include "console/clock_tick.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "host/signals.h"

namespace vella {
namespace {

// 18 ticks a second and a fifth of a tick, the fifth rounded: 3 s = 55 ticks.
int64_t WaitTicks(int32_t seconds) {
  int64_t fifths = seconds % 5;
  return 18 * int64_t{seconds} + seconds / 5 + (fifths >= 3 ? 1 : 0);
}

}  // namespace

void WaitSeconds(int32_t seconds) {
  Console& console = CurrentConsole();
  // 0, and counts the clock could not hold, wait for a key alone; so do
  // negative counts, which have no time to wait.
  std::optional<host::Clock::time_point> deadline;
  if (seconds > 0 && seconds < 131072) {
    deadline = console.Now() +
               std::chrono::duration_cast<host::Clock::duration>(ClockTicks(WaitTicks(seconds)));
  }
  while (!KeyWaiting()) {
    std::optional<host::milliseconds> timeout;
    if (deadline) {
      host::Clock::time_point now = console.Now();
      if (now >= *deadline) return;
      timeout = std::chrono::ceil<host::milliseconds>(*deadline - now);
    }
    // The key is only looked for: it stays for the next keyboard read, ours
    // or, once the run has ended, the board's.
    host::ReadStatus status = console.AwaitInput(timeout);
    if (status == host::ReadStatus::kData) return;
    if (status == host::ReadStatus::kEnd) {
      // No key can come: the time passes all the same, and a wait for a key
      // alone ends here rather than never.
      if (deadline && console.Now() < *deadline)
        console.Pause(std::chrono::ceil<host::milliseconds>(*deadline - console.Now()));
      host::ThrowIfTerminated();
      return;
    }
  }
}

void Pause(std::chrono::milliseconds duration) { CurrentConsole().Pause(duration); }

}  // namespace vella
