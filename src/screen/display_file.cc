#include "screen/display_file.h"

#include "host/failure.h"

namespace vella {

std::string DisplayFilePath() { Fail("not built yet"); }
void RemoveWinningScreen() {}

}  // namespace vella
