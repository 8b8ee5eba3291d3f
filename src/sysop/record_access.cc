#include "sysop/record_access.h"

#include "record/config_file.h"

namespace vella::sysop {

ConfigRecord ReadRecord() { return ConfigFile::OpenForReading().Read(); }

void UpdateRecord(const std::function<void(ConfigRecord&)>& change) {
  ConfigFile file = ConfigFile::OpenForUpdate();
  ConfigRecord record = file.Read();
  change(record);
  file.Write(record);
  file.Close();
}

}  // namespace vella::sysop
