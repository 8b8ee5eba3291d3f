// The configuration file "VELLA-M.dat" in the working directory, holding the
// record as its first 496 bytes. Bytes beyond the record are never touched.
#ifndef VELLA_RECORD_CONFIG_FILE_H_
#define VELLA_RECORD_CONFIG_FILE_H_

#include <optional>
#include <string>

#include "host/file.h"
#include "host/range_lock.h"
#include "record/config_record.h"

namespace vella {

inline constexpr char kConfigFileName[] = "VELLA-M.dat";

// The name the record file has here: "VELLA-M.dat", or that name in other
// letters, as a file copied from a DOS disk keeps them. None when neither
// exists.
std::optional<std::string> FindConfigFile();
// Where `name` leads when it is a link that leads to no file (a share that
// is not mounted); no value otherwise.
std::optional<std::string> DanglingLinkTarget(const std::string& name);

// The record file, open and locked. Several lines of a board run the
// program at once: the lock on record 1 makes each run's read, change and
// write one step, so no call is lost. fcntl locks belong to the process and
// closing any descriptor of the file lets go of them all, so this object
// owns the one descriptor, and the lock lasts exactly as long as it is open.
class ConfigFile {
 public:
  // For reading and writing, created empty when missing (it may be reached
  // through a link but must be a regular file, and a link that leads to no
  // file is a failure naming both), record 1 locked against
  // every other run. While another run holds it this waits, within the lock
  // limit; a termination signal ends the wait or lets it go on, as asked.
  static ConfigFile OpenForUpdate(
      host::TerminationDuringLock termination = host::TerminationDuringLock::kEndsTheWait);
  // For reading only, under a lock shared with other readers, so that a
  // counted run is never seen half done. Creates nothing: fails (kind
  // kFileNotFound) when there is no record file.
  static ConfigFile OpenForReading();

  // Record 1; what a short file lacks reads as zero bytes.
  ConfigRecord Read();
  // The same into `record`, every field of it. A counted run reads the
  // record where it stays: no record built, zeroed and copied (bench/run:
  // 150 instructions).
  void Read(ConfigRecord& record);
  // The file's name here, and its length now.
  const std::string& name() const { return file_.path(); }
  off_t Size() const;
  // `record` as record 1; the file grows to 496 bytes when it was shorter.
  void Write(const ConfigRecord& record);
  // The call count into record 1 as last read, the rest of it as it was: a
  // counted call changes nothing else.
  void WriteCallCount(int32_t total_calls);
  // The same with the lucky call moved on: the lucky call's own update when
  // the board sets the next one itself.
  void WriteCallCount(int32_t total_calls, int32_t lucky_call);
  // Puts what was written on disk, the lock held on.
  void Sync();
  // Puts what was written on disk and closes, letting go of the lock.
  // Dropped without it, the file closes all the same (a failed run).
  void Close();

 private:
  // Taken as it is: a descriptor and its path moved once, not twice.
  explicit ConfigFile(host::File&& file) : file_(std::move(file)) {}

  host::File file_;
  // Record 1 as Read found it or Write made it; not zeroed first, as one of
  // them fills it before anything reads it (bench/run: 60 instructions).
  RecordBytes read_;
  bool have_record_ = false;
  bool written_ = false;
};

}  // namespace vella

#endif  // VELLA_RECORD_CONFIG_FILE_H_
