// A tone on a host without a PC speaker: the terminal's bell.
#ifndef VELLA_CONSOLE_TONE_H_
#define VELLA_CONSOLE_TONE_H_

namespace vella {

// Starts a tone of `frequency` Hz lasting `duration` clock ticks (1/18.2 s)
// and returns at once; a following tone first waits for this one to end.
// A duration of 0 sounds nothing and lets the next tone start at once (a
// bell already rung cannot be cut short); a negative one is a failure.
void PlayTone(int frequency, float duration);

}  // namespace vella

#endif  // VELLA_CONSOLE_TONE_H_
