#include "setup/qinput.h"

#include "host/failure.h"

namespace vella {

void QINPUT(int16_t&, std::string&, int16_t&, int16_t&, int16_t&) {
  Fail("line editor not built yet");
}

}  // namespace vella
