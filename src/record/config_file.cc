#include "record/config_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "host/entry_lookup.h"
#include "host/failure.h"

namespace vella {
namespace {

// How failures name the file.
constexpr char kWhat[] = "the record";

void LockRecord(const host::File& file, host::LockType type,
                host::TerminationDuringLock termination) {
  host::LockRange(file, 0, static_cast<off_t>(kRecordSize), termination, kWhat, type);
}

// The record under a name that stands in the directory, never made new: a
// link there must lead to it.
host::File OpenExisting(const std::string& name, int flags) {
  host::OpenOutcome outcome;
  host::File file = host::TryOpenRegularFile(name, flags, 0, outcome);
  if (outcome == host::OpenOutcome::kOpened) return file;
  // A FIFO or a device in the record's place would make open or read wait.
  if (outcome == host::OpenOutcome::kNotRegular)
    FailAt("cannot use " + std::string(kWhat), name, "not a regular file");
  int error = errno;
  if (std::optional<std::string> target = DanglingLinkTarget(name))
    FailAt("cannot open " + std::string(kWhat), name,
           "a link to " + *target + ", which does not exist");
  FailAt("cannot open " + std::string(kWhat), name, error);
}

}  // namespace

std::optional<std::string> DanglingLinkTarget(const std::string& name) {
  struct stat status {};
  if (lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return std::nullopt;
  if (stat(name.c_str(), &status) == 0 || errno != ENOENT) return std::nullopt;
  char target[PATH_MAX];
  ssize_t length = readlink(name.c_str(), target, sizeof target);
  if (length < 0) return std::nullopt;
  return std::string(target, static_cast<size_t>(length));
}

std::optional<std::string> FindConfigFile() { return host::FindEntry("", kConfigFileName); }

ConfigFile ConfigFile::OpenForUpdate(host::TerminationDuringLock termination) {
  // Under its own name, as nearly always: one call. Otherwise under that
  // name in other letters, or made new; any other failure is said there.
  host::OpenOutcome outcome;
  host::File file = host::TryOpenRegularFile(kConfigFileName, O_RDWR, 0, outcome);
  if (outcome != host::OpenOutcome::kOpened) {
    // Made new only where no name stands: through a link that leads nowhere
    // (a share not mounted) a new record would count apart from the board.
    if (std::optional<std::string> name = FindConfigFile()) {
      file = OpenExisting(*name, O_RDWR);
    } else {
      file = host::TryOpenRegularFile(kConfigFileName, O_RDWR | O_CREAT | O_EXCL, 0666, outcome);
      // Another run made it first, or a link took the name meanwhile.
      if (outcome == host::OpenOutcome::kRefused && errno == EEXIST) {
        file = OpenExisting(kConfigFileName, O_RDWR);
      } else if (outcome != host::OpenOutcome::kOpened) {
        FailAt("cannot open " + std::string(kWhat), kConfigFileName, errno);
      }
    }
  }
  LockRecord(file, host::LockType::kWrite, termination);
  return ConfigFile(std::move(file));
}

ConfigFile ConfigFile::OpenForReading() {
  std::optional<std::string> name = FindConfigFile();
  if (!name) {
    char here[PATH_MAX];
    throw Failure(FailureKind::kFileNotFound,
                  std::string("no record ") + kConfigFileName + " in " +
                      (getcwd(here, sizeof here) != nullptr ? here : "this directory"),
                  "vellamorinth SETUP or vellamorinth-sysop set makes one");
  }
  host::File file = OpenExisting(*name, O_RDONLY);
  LockRecord(file, host::LockType::kShared, host::TerminationDuringLock::kEndsTheWait);
  return ConfigFile(std::move(file));
}

off_t ConfigFile::Size() const {
  struct stat status {};
  if (fstat(file_.fd(), &status) != 0)
    FailAt("cannot look at " + std::string(kWhat), name(), errno);
  return status.st_size;
}

ConfigRecord ConfigFile::Read() {
  ConfigRecord record;
  Read(record);
  return record;
}

void ConfigFile::Read(ConfigRecord& record) {
  size_t length = file_.ReadAt(read_, 0, kWhat);
  std::fill(read_.begin() + length, read_.end(), 0);  // a short file
  have_record_ = true;
  DecodeRecord(read_, record);
}

void ConfigFile::Write(const ConfigRecord& record) {
  read_ = EncodeRecord(record);
  have_record_ = true;
  file_.WriteAt(read_, 0, kWhat);
  written_ = true;
}

void ConfigFile::WriteCallCount(int32_t total_calls) {
  if (!have_record_) Fail("the record's count written before the record was read");
  EncodeTotalCalls(read_, total_calls);
  file_.WriteAt(read_, 0, kWhat);
  written_ = true;
}

void ConfigFile::WriteCallCount(int32_t total_calls, int32_t lucky_call) {
  if (!have_record_) Fail("the record's count written before the record was read");
  EncodeLuckyCall(read_, lucky_call);
  WriteCallCount(total_calls);
}

void ConfigFile::Sync() {
  if (!written_) return;
  file_.Sync(kWhat);
  written_ = false;
}

void ConfigFile::Close() {
  if (written_) {
    file_.SyncAndClose(kWhat);
  } else {
    file_.Close();
  }
}

}  // namespace vella
