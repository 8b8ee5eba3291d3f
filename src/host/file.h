// File access for the program: an owned descriptor that is closed however the
// run ends, and opening that never blocks and takes only regular files.
#ifndef VELLA_HOST_FILE_H_
#define VELLA_HOST_FILE_H_

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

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

// Descriptors 0, 1 and 2 that are closed are opened on /dev/null, so that no
// file the program opens later takes their place (and the program's output).
void OpenStandardDescriptors();

}  // namespace vella::host

#endif  // VELLA_HOST_FILE_H_
