#include "host/file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "host/board.h"
#include "host/failure.h"
#include "host/letter_case.h"
#include "host/signals.h"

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
  File file(fd, fd < 0 ? std::string() : std::string(path));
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

bool LockRange(const File& file, off_t start, off_t length, TerminationDuringLock termination,
               std::string_view what, LockType type) {
  int fd = file.fd();
  struct flock lock {};
  lock.l_type = type == LockType::kShared ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  if (fcntl(fd, F_SETLK, &lock) == 0) return true;  // free: one call, as nearly always
  if (errno == ENOLCK || errno == EINVAL) return false;
  if (errno != EACCES && errno != EAGAIN && errno != EINTR)
    FailAt("cannot lock " + std::string(what), file.path(), errno);
  // Held elsewhere. Waited for in the kernel, which hands the lock over the
  // moment it is let go; the limit begins now.
  bool ends = termination == TerminationDuringLock::kEndsTheWait;
  if (ends) ThrowIfTerminated();
  struct Request {
    int fd;
    struct flock* lock;
  } request{fd, &lock};
  int (*wait)(void*) = [](void* context) {
    auto* r = static_cast<Request*>(context);
    return fcntl(r->fd, F_SETLKW, r->lock);
  };
  if (WaitUnlessSignalled(wait, &request, std::chrono::steady_clock::now() + Board().lock_limit,
                          ends) == 0)
    return true;
  int error = errno;
  if (error == EINTR) ThrowIfTerminated();
  if (error == ETIMEDOUT)
    FailAt("cannot lock " + std::string(what), file.path(),
           "held elsewhere for longer than the limit of " +
               std::to_string(Board().lock_limit.count()) + " s");
  if (error == ENOLCK) return false;
  FailAt("cannot lock " + std::string(what), file.path(), error);
}

void UnlockRange(int fd, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  fcntl(fd, F_SETLK, &lock);  // cannot fail on a range this process may hold
}

namespace {

// Where `path` ends its directory: the directory with its "/" (empty for the
// working directory), and the name in it.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// A temporary file beside the one it is to replace, removed again unless it
// took that file's place.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& beside, mode_t mode, std::string_view what) {
    auto [directory, base] = SplitPath(beside);
    // The process id keeps two writers apart; a stray file that a crashed
    // one left under this run's id is stepped around.
    for (int attempt = 0; !file_.is_open(); ++attempt) {
      path_ = directory + "." + base + "." + std::to_string(getpid()) + "." +
              std::to_string(attempt) + ".tmp";
      int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd >= 0) {
        file_ = File(fd, beside);  // its failures name the file it stands in for
      } else if (errno != EEXIST || attempt == 99) {
        int error = errno;
        path_.clear();
        FailAt("cannot create " + std::string(what), beside, error);
      }
    }
  }
  ~TemporaryFile() {
    file_.Close();
    if (!path_.empty()) unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  File& file() { return file_; }
  const std::string& path() const { return path_; }
  // It is in place under its new name: nothing to remove.
  void Renamed() { path_.clear(); }

 private:
  File file_;
  std::string path_;
};

void SyncDirectory(const std::string& file_path, std::string_view what) {
  std::string directory = ParentDirectory(file_path);
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) FailAt("cannot open the directory of " + std::string(what), directory, errno);
  File(fd, directory).SyncAndClose("the directory of " + std::string(what));
}

}  // namespace

void ReplaceFile(const std::string& path, std::string_view bytes, std::string_view what) {
  mode_t mode = 0666;  // a new file: as the umask allows
  bool replacing = false;
  struct stat old;
  if (lstat(path.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode))
      FailAt("cannot replace " + std::string(what), path, "not a regular file");
    mode = old.st_mode & 07777;
    replacing = true;
  } else if (errno != ENOENT) {
    FailAt("cannot look at " + std::string(what), path, errno);
  }
  TemporaryFile temporary(path, mode, what);
  if (replacing && fchmod(temporary.file().fd(), mode) != 0)
    FailAt("cannot give its permissions to " + std::string(what), path, errno);
  temporary.file().WriteAt(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                           0, what);
  temporary.file().SyncAndClose(what);
  if (rename(temporary.path().c_str(), path.c_str()) != 0)
    FailAt("cannot put in place " + std::string(what), path, errno);
  temporary.Renamed();
  SyncDirectory(path, what);
}

std::string ParentDirectory(const std::string& path) {
  std::string directory = SplitPath(path).first;
  if (directory.empty()) return ".";
  if (directory.size() > 1) directory.pop_back();
  return directory;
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
