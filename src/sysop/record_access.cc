#include "sysop/record_access.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "host/failure.h"
#include "host/file.h"
#include "record/config_file.h"

namespace vella::sysop {
namespace {

// A FIFO or a device in the record's place would make open or read wait.
[[noreturn]] void NotRegular(const std::string& name) {
  FailAt("cannot use the record", name, "not a regular file");
}

}  // namespace

std::optional<std::string> FindRecordFile() { return host::FindEntry("", kConfigFileName); }

ConfigRecord ReadRecord() {
  std::optional<std::string> name = FindRecordFile();
  if (!name)
    Fail(std::string("no record ") + kConfigFileName +
             " in this directory; vellamorinth SETUP or vellamorinth-sysop set makes one",
         FailureKind::kFileNotFound);
  host::OpenOutcome outcome;
  host::File file = host::TryOpenRegularFile(*name, O_RDONLY, 0, outcome);
  if (outcome == host::OpenOutcome::kRefused) FailAt("cannot open the record", *name, errno);
  if (outcome == host::OpenOutcome::kNotRegular) NotRegular(*name);
  LockRecord(file, /*shared=*/true);
  RecordBytes bytes{};
  file.ReadAt(bytes, 0, "the record");
  return DecodeRecord(bytes);
}

void UpdateRecord(const std::function<void(ConfigRecord&)>& change) {
  if (std::optional<std::string> name = FindRecordFile()) {
    struct stat status {};
    if (stat(name->c_str(), &status) == 0 && !S_ISREG(status.st_mode)) NotRegular(*name);
  }
  Config = ConfigRecord{};
  OpenConfigFile();
  ReadConfigRecord();
  change(Config);
  WriteConfigRecord();
  CloseConfigFile();
}

}  // namespace vella::sysop
