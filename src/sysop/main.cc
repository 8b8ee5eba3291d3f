// The companion's entry point.
#include <string>
#include <vector>

#include "sysop/sysop.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return vella::sysop::RunSysop(arguments, VELLA_VERSION);
}
