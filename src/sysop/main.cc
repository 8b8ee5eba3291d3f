// The companion's entry point.
#include <string>
#include <vector>

#include "host/file.h"
#include "host/signals.h"
#include "sysop/sysop.h"

int main(int argc, char** argv) {
  // Before anything is opened: a closed descriptor would be the next file's,
  // and a message for standard error would land in the record.
  vella::host::OpenStandardDescriptors();
  vella::host::KeepJobControlSignals();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  int status = vella::sysop::RunSysop(arguments, VELLA_VERSION);
  // Ended from outside: end the way the signal asks, so whoever sent it sees it.
  if (int signal = vella::host::PendingTermination(); signal != 0) vella::host::ReRaise(signal);
  return status;
}
