#include "setup/configuration_menu.h"

#include "host/failure.h"

namespace vella {

void ConfigurationMenu() { EndRun(); }

}  // namespace vella
