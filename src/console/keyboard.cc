#include "console/keyboard.h"

#include "host/failure.h"

namespace vella {

std::string ReadKey() { Fail("keyboard not built yet"); }
char WaitChar() { Fail("keyboard not built yet"); }

}  // namespace vella
