#include "console/command.h"

#include "host/failure.h"

namespace vella {

void RunCommand(std::string_view) { Fail("interpreter not built yet"); }

}  // namespace vella
