#include "record/config_file.h"

#include <fcntl.h>

#include <algorithm>
#include <string>

#include "host/failure.h"
#include "host/file.h"
#include "record/config_record.h"

namespace vella {
namespace {

// The one file a step of the run has open, so that the end of the run can
// close it whichever way the run ends.
host::File config_file;
// The file stays open for the display file's lock: fcntl locks belong to the
// process, and closing any descriptor of the file lets go of all of them.
bool display_file_locked = false;

// Record 1 as ReadConfigRecord found it.
RecordBytes record_read{};

// Past the record, so that taking it changes no byte of the file.
constexpr off_t kDisplayFileLockOffset = static_cast<off_t>(kRecordSize);

// How failures name the file.
constexpr std::string_view kWhat = "the record";

const host::File& OpenFile() {
  if (!config_file.is_open()) Fail("the record is not open");
  return config_file;
}

void Open() {
  // Under its own name, as nearly always: one call. Otherwise under that
  // name in other letters, or made new; any other failure is said there.
  host::OpenOutcome outcome;
  config_file = host::TryOpenRegularFile(std::string(kConfigFileName), O_RDWR, 0, outcome);
  if (outcome == host::OpenOutcome::kOpened) return;
  std::string name = host::FindEntry("", kConfigFileName).value_or(kConfigFileName);
  config_file = host::OpenRegularFile(name, O_RDWR | O_CREAT, 0666, kWhat);
}

}  // namespace

void OpenConfigFile() {
  Open();
  LockRecord(config_file);
}

// Several lines of a board run the program at once. The lock on record 1
// makes each counted run's read, increment and write one step, so no call is
// lost. A file system without locks still counts the call.
void LockRecord(const host::File& file, bool shared) {
  host::LockRange(file, 0, static_cast<off_t>(kRecordSize),
                  host::TerminationDuringLock::kEndsTheWait, kWhat,
                  shared ? host::LockType::kShared : host::LockType::kWrite);
}

void ReadConfigRecord() {
  size_t length = OpenFile().ReadAt(record_read, 0, kWhat);
  std::fill(record_read.begin() + length, record_read.end(), 0);  // a short file
  Config = DecodeRecord(record_read);
}

void WriteConfigRecord() {
  RecordBytes bytes = EncodeRecord(Config);
  OpenFile().WriteAt(bytes, 0, kWhat);
}

void WriteCallCount() {
  EncodeTotalCalls(record_read, Config.TotalCalls);
  OpenFile().WriteAt(record_read, 0, kWhat);
}

void CloseConfigFile() {
  if (!display_file_locked) {
    config_file.SyncAndClose(kWhat);
    return;
  }
  OpenFile().Sync(kWhat);
  host::UnlockRange(config_file.fd(), 0, static_cast<off_t>(kRecordSize));
}

void LockDisplayFile() {
  if (!config_file.is_open()) Open();
  host::LockRange(config_file, kDisplayFileLockOffset, 1, host::TerminationDuringLock::kWaitGoesOn,
                  kWhat);
  display_file_locked = true;
}

void CloseAllFiles() {
  config_file.Close();
  display_file_locked = false;
}

}  // namespace vella
