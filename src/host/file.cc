#include "host/file.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "host/failure.h"
#include "host/letter_case.h"

namespace vella::host {

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

int File::Release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void File::Close() {
  if (fd_ >= 0) close(Release());
}

size_t File::ReadAt(std::span<uint8_t> buffer, off_t offset, std::string_view what) const {
  size_t done = 0;
  while (done < buffer.size()) {
    ssize_t n =
        pread(fd_, buffer.data() + done, buffer.size() - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("cannot read " + std::string(what));
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void File::WriteAt(std::span<const uint8_t> bytes, off_t offset, std::string_view what) const {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n =
        pwrite(fd_, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write " + std::string(what));
    }
    if (n == 0) Fail("cannot write " + std::string(what));
    done += static_cast<size_t>(n);
  }
}

void File::SyncAndClose(std::string_view what) {
  if (fd_ < 0) return;
  // fsync fails with EINVAL on files that cannot be synced (a device such as
  // /dev/null); the data went where the file points, which is all we can ask.
  bool synced = fsync(fd_) == 0 || errno == EINVAL || errno == EROFS;
  bool closed = close(Release()) == 0 || errno == EINTR;
  if (!synced || !closed) Fail("cannot put " + std::string(what) + " on disk");
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAtoZ(a[i]) != UpperAtoZ(b[i])) return false;
  }
  return true;
}

std::string JoinPath(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  if (directory.back() == '/') return directory + std::string(name);
  return directory + "/" + std::string(name);
}

std::optional<std::string> FindEntry(const std::string& directory, std::string_view name) {
  // The system's calls would read such a name only up to the NUL.
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  std::string exact = JoinPath(directory, name);
  struct stat st;
  if (lstat(exact.c_str(), &st) == 0) return std::string(name);
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* entry = readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (EqualsIgnoringCase(candidate, name) && (!best || candidate < *best))
      best = std::string(candidate);
  }
  closedir(dir);
  return best;
}

}  // namespace vella::host
