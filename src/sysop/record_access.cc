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
void RequireRegular(const struct stat& status, const std::string& name) {
  if (!S_ISREG(status.st_mode)) Fail(name + " is not a regular file");
}

}  // namespace

std::optional<std::string> FindRecordFile() { return host::FindEntry("", kConfigFileName); }

ConfigRecord ReadRecord() {
  std::optional<std::string> name = FindRecordFile();
  if (!name)
    Fail(std::string("no record ") + kConfigFileName +
             " in this directory; vellamorinth SETUP or vellamorinth-sysop set makes one",
         FailureKind::kFileNotFound);
  int fd = open(name->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail("cannot open " + *name + ": " + std::strerror(errno));
  host::File file(fd);
  struct stat status {};
  if (fstat(fd, &status) != 0) Fail("cannot look at " + *name + ": " + std::strerror(errno));
  RequireRegular(status, *name);
  LockRecord(fd, /*shared=*/true);
  RecordBytes bytes{};
  file.ReadAt(bytes, 0, *name);
  return DecodeRecord(bytes);
}

void UpdateRecord(const std::function<void(ConfigRecord&)>& change) {
  if (std::optional<std::string> name = FindRecordFile()) {
    struct stat status {};
    if (stat(name->c_str(), &status) == 0) RequireRegular(status, *name);
  }
  Config = ConfigRecord{};
  OpenConfigFile();
  ReadConfigRecord();
  change(Config);
  WriteConfigRecord();
  CloseConfigFile();
}

}  // namespace vella::sysop
