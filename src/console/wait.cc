#include "console/wait.h"

namespace vella {

void WaitSeconds(int32_t) {}

}  // namespace vella
