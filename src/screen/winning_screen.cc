#include "screen/winning_screen.h"

#include "host/failure.h"

namespace vella {

void MakeWinningScreen() { EndRun(); }

}  // namespace vella
