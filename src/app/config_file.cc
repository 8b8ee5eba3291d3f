#include "app/config_file.h"

#include <fcntl.h>

#include <string>

#include "app/config_record.h"
#include "host/failure.h"
#include "host/file.h"

namespace vella {
namespace {

// The one file a step of the run has open, so that the end of the run can
// close it whichever way the run ends.
host::File config_file;

const host::File& OpenFile() {
  if (!config_file.is_open()) Fail("configuration file is not open");
  return config_file;
}

}  // namespace

void OpenConfigFile() {
  std::string name = host::FindEntry("", kConfigFileName).value_or(kConfigFileName);
  int fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) Fail("cannot open the configuration file");
  config_file = host::File(fd);
}

void ReadConfigRecord() {
  RecordBytes bytes{};
  OpenFile().ReadAt(bytes, 0, "the configuration file");
  Config = DecodeRecord(bytes);
}

void WriteConfigRecord() {
  RecordBytes bytes = EncodeRecord(Config);
  OpenFile().WriteAt(bytes, 0, "the configuration file");
}

void CloseConfigFile() { config_file.SyncAndClose("the configuration file"); }

void CloseAllFiles() { config_file.Close(); }

}  // namespace vella
