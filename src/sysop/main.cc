// The companion's entry point.
#include <string>
#include <vector>

#include "host/file.h"
#include "sysop/sysop.h"

int main(int argc, char** argv) {
  // Before anything is opened: a closed descriptor would be the next file's,
  // and a message for standard error would land in the record.
  vella::host::OpenStandardDescriptors();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return vella::sysop::RunSysop(arguments, VELLA_VERSION);
}
