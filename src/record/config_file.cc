#include "record/config_file.h"

#include <errno.h>
#include <fcntl.h>

#include <string>

#include "host/failure.h"
#include "host/file.h"
#include "record/config_record.h"

namespace vella {
namespace {

// The one file a step of the run has open, so that the end of the run can
// close it whichever way the run ends.
host::File config_file;

}  // namespace

// Several lines of a board run the program at once. The lock on record 1
// makes each counted run's read, increment and write one step, so no call is
// lost; it is released when the file is closed (closing any descriptor of
// the file would release it, so the file is opened only once).
void LockRecord(int fd, bool shared) {
  struct flock lock {};
  lock.l_type = shared ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = static_cast<off_t>(kRecordSize);
  while (fcntl(fd, F_SETLKW, &lock) != 0) {
    if (errno == EINTR) continue;  // a signal's flag is looked at later
    // A file system without locks (or a device in the file's place) still
    // counts the call, as it always did.
    if (errno == ENOLCK || errno == EINVAL) return;
    Fail("cannot lock the configuration file");
  }
}

namespace {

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
  LockRecord(fd);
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
