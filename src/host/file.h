// File access for the program: an owned descriptor that is closed however the
// run ends, opening that never blocks and takes only regular files, byte-range
// locks that a run waits for within a limit, whole-file replacement by rename,
// and the case-insensitive name lookup that files copied from a DOS disk need.
#ifndef VELLA_HOST_FILE_H_
#define VELLA_HOST_FILE_H_

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vella::host {

class File {
 public:
  File() = default;
  // `path`: where the descriptor leads, for the failures that name it.
  explicit File(int fd, std::string path = {}) : fd_(fd), path_(std::move(path)) {}
  explicit File(int fd, const char* path) : fd_(fd), path_(path) {}  // the path made where it stays
  ~File() { Close(); }
  File(File&& other) noexcept : fd_(other.Release()), path_(std::move(other.path_)) {}
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  int Release();
  // Closes without asking whether the data reached the disk.
  void Close();

  // Each throws a Failure naming `what` ("the record"), the path and the
  // system's reason when the system refuses.
  // Reads up to buffer.size() bytes from `offset`; fewer at the end of the file.
  size_t ReadAt(std::span<uint8_t> buffer, off_t offset, std::string_view what) const;
  // The whole file, from its first byte to its end.
  std::string ReadAll(std::string_view what) const;
  // Writes every byte at `offset`: a short write (full disk) is a failure.
  void WriteAt(std::span<const uint8_t> bytes, off_t offset, std::string_view what) const;
  // Puts the data on disk.
  void Sync(std::string_view what) const;
  // Puts the data on disk and closes.
  void SyncAndClose(std::string_view what);

 private:
  int fd_ = -1;
  std::string path_;
};

enum class OpenOutcome {
  kOpened,
  kRefused,     // the system refused: errno says why
  kNotRegular,  // a FIFO, a device, a directory
};

// Opens `path` (links followed) with `flags` (O_CLOEXEC and O_NOCTTY added)
// without ever blocking in open(), as a FIFO or a device would, and tells
// whether it is a regular file; the file is for use only when kOpened (it
// closes when dropped). For callers that report what went wrong in their
// own words.
File TryOpenRegularFile(const char* path, int flags, mode_t mode, OpenOutcome& outcome);
inline File TryOpenRegularFile(const std::string& path, int flags, mode_t mode,
                               OpenOutcome& outcome) {
  return TryOpenRegularFile(path.c_str(), flags, mode, outcome);
}
// The same, failing with a Failure naming `what`, the path and why unless a
// regular file opened.
File OpenRegularFile(const std::string& path, int flags, mode_t mode, std::string_view what);

enum class TerminationDuringLock {
  kEndsTheWait,  // Terminated is thrown, at once
  kWaitGoesOn,   // work already begun must be finished first
};

enum class LockType {
  kWrite,   // this process alone
  kShared,  // among readers; no writer meanwhile
};

// Takes a lock on `length` bytes of `file` from `start` (a range past the
// end of the file changes no byte of it), waiting at most the board's lock
// limit (where other machines share the file, after this machine's runs
// before it: lock_queue.h): longer is a failure naming `what` and the file's
// path, and so is a lock the system refuses (ENOLCK). Locks are the process's: closing any
// descriptor of the file lets go of all.
void LockRange(const File& file, off_t start, off_t length, TerminationDuringLock termination,
               std::string_view what, LockType type = LockType::kWrite);

// Descriptors 0, 1 and 2 that are closed are opened on /dev/null, so that no
// file the program opens later takes their place (and the program's output).
void OpenStandardDescriptors();

// Where a file is: `path` inside the directory `root`, never outside it
// (neither ".." nor a link leads out); without a root, `path` as it stands.
struct Place {
  std::string root{};
  std::string path{};
  // The host path, for messages and for what needs no confinement.
  std::string Joined() const;
};

// The directory a place's file is in, opened for use with the *at() calls,
// and the file's own name there (one component).
struct Parent {
  File directory;
  std::string name;
  std::string path;  // the file's, for failures
};
// Fails, naming `what`, when the directory cannot be reached, or lies
// outside the place's root.
Parent OpenParent(const Place& place, std::string_view what);

// The mode, and where this process may give them the owner and group, that
// a file written anew is to take.
struct FileOwnership {
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};

enum class Replacement {
  kRenamed,  // a new file took the name
  kInPlace,  // the file at the name was rewritten
};

// Replaces the file at `place` with `bytes`. Where the directory allows it,
// a reader finds the old bytes or the new ones, whole, and a crash leaves one
// of the two: written into a temporary file beside it, put on disk, renamed
// over the name, and the directory put on disk; the new file keeps the old
// one's mode, and its owner and group where this process may give them (or
// those of `like`, when given). Where the directory does not (another user's
// directory, a sticky one), or the file has other links that must see the
// new bytes too, the file is rewritten in place: emptied and put on disk
// first, so that it never holds a mix of the two, only nothing, the new
// bytes' beginning or all of them. Either way a file this user may not
// write is a failure. The name must be absent or a regular file (a link is
// neither followed nor replaced). A failure (a full disk) leaves no
// temporary file; the temporary files a killed writer left beside the file
// are removed.
Replacement ReplaceFile(const Place& place, std::string_view bytes, std::string_view what,
                        const FileOwnership* like = nullptr);
// Why ReplaceFile refuses what stands at `place` ("not a regular file (a
// link)"); none for a regular file, for nothing, and where the directory
// cannot be reached (ReplaceFile's own failure then).
std::optional<std::string> ReplaceRefusal(const Place& place);

// The temporary files ReplaceFile leaves when it is killed, beside the file
// `name` in `directory`: their names.
std::vector<std::string> StrayTemporaryFiles(const File& directory, std::string_view name);

// The bytes of the regular file at `place` (a link is not followed), when it
// holds at most `limit` of them; none otherwise, or when it cannot be read.
std::optional<std::string> ReadRegularFile(const Place& place, size_t limit);

enum class Removal {
  kRemoved,
  kMissing,     // nothing at the name (errno says why)
  kNotRegular,  // a link, a FIFO, a device, a directory: left alone
  kRefused,     // errno says why
};
// Deletes the regular file at `place` and nothing else.
Removal RemoveRegularFile(const Place& place);

// The entry of `directory` (empty: the working directory) that names `name`:
// `name` itself when it exists, otherwise the first entry in byte order that
// equals it ignoring the case of a to z. No value when there is none, when the
// directory cannot be read, or when `name` holds a NUL byte (no entry does).
std::optional<std::string> FindEntry(const std::string& directory, std::string_view name);
// Every entry of `directory` that equals `name` ignoring the case of a to z,
// in byte order.
std::vector<std::string> EntriesIgnoringCase(const std::string& directory, std::string_view name);

// `name` inside `directory` (empty: the working directory).
std::string JoinPath(const std::string& directory, std::string_view name);
// The directory that holds `path`: "." for a bare name, "/" for a name in
// the root.
std::string ParentDirectory(const std::string& path);

}  // namespace vella::host

#endif  // VELLA_HOST_FILE_H_
