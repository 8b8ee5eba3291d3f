#include "sysop/record_access.h"

#include "record/config_file.h"

namespace vella::sysop {

RecordRead ReadRecordFile() {
  ConfigFile file = ConfigFile::OpenForReading();
  ConfigRecord record = file.Read();
  return {record, file.name(), file.Size()};
}

bool UpdateRecord(const std::function<void(ConfigRecord&)>& change) {
  bool missing = !FindConfigFile();
  ConfigFile file = ConfigFile::OpenForUpdate();
  ConfigRecord record = file.Read();
  change(record);
  file.Write(record);
  file.Close();
  return missing;
}

}  // namespace vella::sysop
