// The PC's clock, in whose ticks DOS counts waits and tones: 18.2 a second.
#ifndef VELLA_CONSOLE_CLOCK_TICK_H_
#define VELLA_CONSOLE_CLOCK_TICK_H_

#include <chrono>
#include <cstdint>
#include <ratio>

namespace vella {

using ClockTicks = std::chrono::duration<int64_t, std::ratio<10, 182>>;
// The same rate, for counts with a fraction of a tick.
inline constexpr double kTicksPerSecond =
    static_cast<double>(ClockTicks::period::den) / ClockTicks::period::num;

}  // namespace vella

#endif  // VELLA_CONSOLE_CLOCK_TICK_H_
