#include "sysop/record_access.h"

#include "record/config_file.h"

namespace vella::sysop {

RecordRead ReadRecordFile() {
  ConfigFile file = ConfigFile::OpenForReading();
  ConfigRecord record = file.Read();
  return {record, file.name(), file.Size()};
}

void UpdateRecord(const std::function<void(ConfigRecord&)>& change) {
  ConfigFile file = ConfigFile::OpenForUpdate();
  ConfigRecord record = file.Read();
  change(record);
  file.Write(record);
  file.Close();
}

}  // namespace vella::sysop
