// The keyboard in DOS form: an ordinary key is one character 1 to 255, an
// extended key is NUL followed by its scan code. Keys come from standard
// input, a terminal or not; the end of that input while a key is awaited is
// a failure of the console.
#ifndef VELLA_CONSOLE_KEYBOARD_H_
#define VELLA_CONSOLE_KEYBOARD_H_

#include <string>

namespace vella {

// One key, or an empty text when none is waiting: waits for no key, though
// the screen is shown first and a stop or termination signal is seen to (the
// process stops until continued, or the run ends). Fails once the input has
// ended and no key is left, since its callers poll it until a key comes.
std::string ReadKey();
// Waits for one key, without echo, leaving the cursor alone. An extended key
// yields NUL; its scan code is what the next keyboard read yields. Ctrl+C
// ends the run as it does while a reply is typed.
char WaitChar();
// Waits until a key is in the keyboard buffer, without taking it: for
// callers that poll ReadKey, so that they do not spin.
void WaitForKey();
// True when a key, or the start of one, has been typed and not yet read.
bool KeyWaiting();
// True when WaitChar took the NUL of an extended key: what the next read
// yields is its scan code, not a key of its own.
bool ScanCodePending();

// The keyboard's interruption: the keyboard buffer is emptied, "*Break*"
// written at the cursor with a line end, and the run ends normally, without
// the error report; its end closes every file.
[[noreturn]] void BreakRun();

}  // namespace vella

#endif  // VELLA_CONSOLE_KEYBOARD_H_
