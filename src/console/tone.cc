#include "console/tone.h"

namespace vella {

void PlayTone(int, float) {}

}  // namespace vella
