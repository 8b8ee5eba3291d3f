// Bytes from the terminal into the console's input buffer. The keyboard
// decodes them; the timed wait only asks whether any are there.
#ifndef VELLA_CONSOLE_INPUT_H_
#define VELLA_CONSOLE_INPUT_H_

#include <optional>

#include "host/terminal.h"

namespace vella {

// Shows the screen, then waits at most `timeout` (no value: without limit)
// for bytes and appends them to the console's input. The first call puts the
// terminal in raw mode, so keys arrive one by one and unechoed.
host::ReadStatus FillInput(std::optional<host::milliseconds> timeout);

// As FillInput, but leaves the bytes where they are: on a terminal, in its
// own input queue, so a key the program never reads is read after it.
host::ReadStatus AwaitInput(std::optional<host::milliseconds> timeout);

// True when a key, or the start of one, has been typed and not yet read.
bool KeyWaiting();

}  // namespace vella

#endif  // VELLA_CONSOLE_INPUT_H_
