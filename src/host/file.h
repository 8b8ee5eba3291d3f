// File access for the program: an owned descriptor that is closed however the
// run ends, and the case-insensitive name lookup that files copied from a DOS
// disk need.
#ifndef VELLA_HOST_FILE_H_
#define VELLA_HOST_FILE_H_

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vella::host {

class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  ~File() { Close(); }
  File(File&& other) noexcept : fd_(other.Release()) {}
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int Release();
  // Closes without asking whether the data reached the disk.
  void Close();

  // Each throws a Failure naming `what` when the system refuses.
  // Reads up to buffer.size() bytes from `offset`; fewer at the end of the file.
  size_t ReadAt(std::span<uint8_t> buffer, off_t offset, std::string_view what) const;
  // Writes every byte at `offset`: a short write (full disk) is a failure.
  void WriteAt(std::span<const uint8_t> bytes, off_t offset, std::string_view what) const;
  // Puts the data on disk and closes.
  void SyncAndClose(std::string_view what);

 private:
  int fd_ = -1;
};

// The entry of `directory` (empty: the working directory) that names `name`:
// `name` itself when it exists, otherwise the first entry in byte order that
// equals it ignoring the case of a to z. No value when there is none, when the
// directory cannot be read, or when `name` holds a NUL byte (no entry does).
std::optional<std::string> FindEntry(const std::string& directory, std::string_view name);

// `name` inside `directory` (empty: the working directory).
std::string JoinPath(const std::string& directory, std::string_view name);

// True when a and b differ only in the case of the letters a to z.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace vella::host

#endif  // VELLA_HOST_FILE_H_
