#include "host/file.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "host/failure.h"

namespace vella::host {

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
    path_ = std::move(other.path_);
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
      FailAt("cannot read " + std::string(what), path_, errno);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

std::string File::ReadAll(std::string_view what) const {
  std::string text;
  uint8_t buffer[4096];
  while (size_t n = ReadAt(buffer, static_cast<off_t>(text.size()), what))
    text.append(reinterpret_cast<const char*>(buffer), n);
  return text;
}

void File::WriteAt(std::span<const uint8_t> bytes, off_t offset, std::string_view what) const {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n =
        pwrite(fd_, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailAt("cannot write " + std::string(what), path_, errno);
    }
    if (n == 0) FailAt("cannot write " + std::string(what), path_, ENOSPC);
    done += static_cast<size_t>(n);
  }
}

namespace {

// fsync fails with EINVAL on files that cannot be synced (a device such as
// /dev/null); the data went where the file points, which is all we can ask.
bool Synced(int fd) { return fsync(fd) == 0 || errno == EINVAL || errno == EROFS; }

}  // namespace

void File::Sync(std::string_view what) const {
  if (!Synced(fd_)) FailAt("cannot put on disk " + std::string(what), path_, errno);
}

void File::SyncAndClose(std::string_view what) {
  if (fd_ < 0) return;
  bool synced = Synced(fd_);
  int error = errno;
  bool closed = close(Release()) == 0 || errno == EINTR;
  if (synced) error = errno;
  if (!synced || !closed) FailAt("cannot put on disk " + std::string(what), path_, error);
}

File TryOpenRegularFile(const char* path, int flags, mode_t mode, OpenOutcome& outcome) {
  int fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  // A failed open builds nothing: the usual case of a file that is not there.
  File file = fd < 0 ? File() : File(fd, path);
  struct stat st;
  if (fd < 0) {
    outcome = OpenOutcome::kRefused;
  } else if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    outcome = OpenOutcome::kNotRegular;
  } else if (fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {  // the status flags asked for
    outcome = OpenOutcome::kRefused;
  } else {
    outcome = OpenOutcome::kOpened;
  }
  return file;
}

namespace {

[[noreturn]] void FailToOpen(OpenOutcome outcome, const std::string& path, std::string_view what) {
  if (outcome == OpenOutcome::kNotRegular)
    FailAt("cannot use " + std::string(what), path, "not a regular file");
  FailAt("cannot open " + std::string(what), path, errno);
}

}  // namespace

File OpenRegularFile(const std::string& path, int flags, mode_t mode, std::string_view what) {
  OpenOutcome outcome;
  File file = TryOpenRegularFile(path, flags, mode, outcome);
  if (outcome != OpenOutcome::kOpened) FailToOpen(outcome, path, what);
  return file;
}

void OpenStandardDescriptors() {
  // One call finds them all: a closed one answers POLLNVAL.
  pollfd fds[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  if (poll(fds, 3, 0) < 0) return;
  for (const pollfd& fd : fds) {
    if ((fd.revents & POLLNVAL) == 0) continue;
    // The lowest free descriptor: this one, as those below it are open.
    int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd.fd) close(null);
  }
}

}  // namespace vella::host
