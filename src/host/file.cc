#include "host/file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "host/failure.h"
#include "host/letter_case.h"
#include "host/signals.h"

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

namespace {

// fsync fails with EINVAL on files that cannot be synced (a device such as
// /dev/null); the data went where the file points, which is all we can ask.
bool Synced(int fd) { return fsync(fd) == 0 || errno == EINVAL || errno == EROFS; }

}  // namespace

void File::Sync(std::string_view what) const {
  if (!Synced(fd_)) Fail("cannot put " + std::string(what) + " on disk");
}

void File::SyncAndClose(std::string_view what) {
  if (fd_ < 0) return;
  bool synced = Synced(fd_);
  bool closed = close(Release()) == 0 || errno == EINTR;
  if (!synced || !closed) Fail("cannot put " + std::string(what) + " on disk");
}

File TryOpenRegularFile(const std::string& path, int flags, mode_t mode, OpenOutcome& outcome) {
  int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  File file(fd);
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

[[noreturn]] void FailToOpen(OpenOutcome outcome, std::string_view what) {
  if (outcome == OpenOutcome::kNotRegular) Fail(std::string(what) + " is not a regular file");
  Fail("cannot open " + std::string(what));
}

}  // namespace

File OpenRegularFile(const std::string& path, int flags, mode_t mode, std::string_view what) {
  OpenOutcome outcome;
  File file = TryOpenRegularFile(path, flags, mode, outcome);
  if (outcome != OpenOutcome::kOpened) FailToOpen(outcome, what);
  return file;
}

std::chrono::milliseconds LockLimit() {
  constexpr std::chrono::seconds kDefault(30);
  const char* text = std::getenv("VELLAMORINTH_LOCK_SECONDS");
  if (text == nullptr) return kDefault;
  std::string_view digits = text;
  if (digits.empty() || digits.size() > 6 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos)
    return kDefault;
  return std::chrono::seconds(std::stoi(std::string(digits)));
}

bool LockRange(int fd, off_t start, off_t length, TerminationDuringLock termination,
               std::string_view what, LockType type) {
  struct flock lock {};
  lock.l_type = type == LockType::kShared ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  if (fcntl(fd, F_SETLK, &lock) == 0) return true;  // free: one call, as nearly always
  if (errno == ENOLCK || errno == EINVAL) return false;
  if (errno != EACCES && errno != EAGAIN && errno != EINTR)
    Fail("cannot lock " + std::string(what));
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
  if (WaitUnlessSignalled(wait, &request, std::chrono::steady_clock::now() + LockLimit(), ends) ==
      0)
    return true;
  if (errno == EINTR) ThrowIfTerminated();
  if (errno == ETIMEDOUT) Fail("waited too long for the lock on " + std::string(what));
  if (errno == ENOLCK) return false;
  Fail("cannot lock " + std::string(what));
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
        file_ = File(fd);
      } else if (errno != EEXIST || attempt == 99) {
        path_.clear();
        Fail("cannot create " + std::string(what));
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
  std::string directory = SplitPath(file_path).first;
  if (directory.empty()) directory = ".";
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail("cannot open the directory of " + std::string(what));
  File(fd).SyncAndClose("the directory of " + std::string(what));
}

}  // namespace

void ReplaceFile(const std::string& path, std::string_view bytes, std::string_view what) {
  mode_t mode = 0666;  // a new file: as the umask allows
  bool replacing = false;
  struct stat old;
  if (lstat(path.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) Fail(std::string(what) + " is not a regular file");
    mode = old.st_mode & 07777;
    replacing = true;
  } else if (errno != ENOENT) {
    Fail("cannot look at " + std::string(what));
  }
  TemporaryFile temporary(path, mode, what);
  if (replacing && fchmod(temporary.file().fd(), mode) != 0)
    Fail("cannot give " + std::string(what) + " its permissions");
  temporary.file().WriteAt(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                           0, what);
  temporary.file().SyncAndClose(what);
  if (rename(temporary.path().c_str(), path.c_str()) != 0)
    Fail("cannot put " + std::string(what) + " in place");
  temporary.Renamed();
  SyncDirectory(path, what);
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
