// Waits: of whole seconds that a key press ends early, and short pauses.
#ifndef VELLA_CONSOLE_WAIT_H_
#define VELLA_CONSOLE_WAIT_H_

#include <chrono>
#include <cstdint>

namespace vella {

// Waits `seconds`, counted in ticks of the 18.2 Hz clock, or until a key is
// pressed; the key stays for the next keyboard read.
void WaitSeconds(int32_t seconds);

// Shows the screen, then waits `duration`, keys or not.
void Pause(std::chrono::milliseconds duration);

}  // namespace vella

#endif  // VELLA_CONSOLE_WAIT_H_
