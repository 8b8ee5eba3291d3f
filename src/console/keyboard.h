// The keyboard in DOS form: an ordinary key is one character 1 to 255, an
// extended key is NUL followed by its scan code.
#ifndef VELLA_CONSOLE_KEYBOARD_H_
#define VELLA_CONSOLE_KEYBOARD_H_

#include <string>

namespace vella {

// One key, or an empty text when none is waiting. Never waits.
std::string ReadKey();
// Waits for one key, without echo, leaving the cursor alone. An extended key
// yields NUL; its scan code is what the next keyboard read yields.
char WaitChar();

}  // namespace vella

#endif  // VELLA_CONSOLE_KEYBOARD_H_
