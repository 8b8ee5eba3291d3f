#include "console/tone.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "console/clock_tick.h"
#include "console/console.h"
#include "host/failure.h"

namespace vella {
namespace {

// Longer than any tone a caller means; keeps the clock arithmetic finite.
constexpr double kLongestToneSeconds = 24.0 * 60 * 60;
constexpr int kLongestBellMilliseconds = 1999;

}  // namespace

void PlayTone(int frequency, float duration) {
  if (!(duration >= 0)) Fail("tone duration below zero");
  Console& console = CurrentConsole();
  // A bell cannot be cut short; the next tone need not wait for it.
  if (duration == 0) return console.Silence();
  double seconds = std::min(static_cast<double>(duration) / kTicksPerSecond, kLongestToneSeconds);
  // Most bells have no pitch; the Linux console's takes one, and a length
  // up to its limit of just under two seconds.
  console.Sound(
      Tone{std::clamp(frequency, 0, 32767),
           std::clamp(static_cast<int>(std::lround(seconds * 1000)), 1, kLongestBellMilliseconds)},
      std::chrono::duration_cast<host::Clock::duration>(std::chrono::duration<double>(seconds)));
}

}  // namespace vella
