#include "host/file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "host/board.h"
#include "host/coherence.h"
#include "host/failure.h"
#include "host/letter_case.h"
#include "host/lock_queue.h"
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

namespace {

// Who holds what `wanted` asks for, as a sysop would look for it. Where
// other machines share the file, the process may be one of theirs.
std::string Holder(int fd, struct flock wanted, bool shared) {
  if (fcntl(fd, F_GETLK, &wanted) == 0 && wanted.l_type != F_UNLCK && wanted.l_pid > 0)
    return "by process " + std::to_string(wanted.l_pid) +
           (shared ? ", on this machine or another," : "");
  return "elsewhere";
}

}  // namespace

void LockRange(const File& file, off_t start, off_t length, TerminationDuringLock termination,
               std::string_view what, LockType type) {
  int fd = file.fd();
  struct flock lock {};
  lock.l_type = type == LockType::kShared ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  // Asked before the lock is taken: on a network file system it may be a
  // round trip to the server, which the lock's holder should not wait for.
  const bool shared = SharedOverTheNetwork(fd);
  if (fcntl(fd, F_SETLK, &lock) == 0) {  // free: one call, as nearly always
    if (shared) ForgetCachedData(fd, start, length);
    return;
  }
  // A run without the lock could lose a call or overtake a writer: a lock the
  // system refuses (ENOLCK, or EINVAL where it has none) is a failure too.
  if (errno != EACCES && errno != EAGAIN && errno != EINTR)
    FailAt("cannot lock " + std::string(what), file.path(), errno);
  // Held elsewhere. Waited for in the kernel, which hands the lock over the
  // moment it is let go; the limit begins now.
  bool ends = termination == TerminationDuringLock::kEndsTheWait;
  if (ends) ThrowIfTerminated();
  const auto deadline = std::chrono::steady_clock::now() + Board().lock_limit;
  auto fail = [&](int error) {
    if (error == EINTR) ThrowIfTerminated();
    if (error == ETIMEDOUT)
      FailAt("cannot lock " + std::string(what), file.path(),
             "held " + Holder(fd, lock, shared) + " for longer than the limit of " +
                 std::to_string(Board().lock_limit.count()) + " s");
    FailAt("cannot lock " + std::string(what), file.path(), error);
  };
  // Where other machines share the file, a few of this machine's runs at a
  // time wait at the server; a place is given up once the lock is this run's.
  LockQueue queue;
  if (struct stat status{}; shared && fstat(fd, &status) == 0) queue = LockQueue::For(status);
  if (queue.is_open() && queue.WaitForTurn(deadline, Board().lock_limit / 10, ends) != 0) {
    // Only the limit and a termination end the wait; a queue that cannot be
    // locked is only slower without it.
    if (errno == ETIMEDOUT || errno == EINTR) fail(errno);
  }
  struct Request {
    int fd;
    struct flock* lock;
  } request{fd, &lock};
  int (*wait)(void*) = [](void* context) {
    auto* r = static_cast<Request*>(context);
    return fcntl(r->fd, F_SETLKW, r->lock);
  };
  if (WaitUnlessSignalled(wait, &request, deadline, ends) != 0) fail(errno);
  if (shared) ForgetCachedData(fd, start, length);
}

namespace {

// Where `path` ends its directory: the directory (empty for the working
// directory) and the name in it.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the directory `directory` is `root` or lies beneath it: its
// parents, one by one, up to the top of the file system.
bool IsBeneath(int directory, int root) {
  struct stat top {
  }, here{};
  if (fstat(root, &top) != 0 || fstat(directory, &here) != 0) return false;
  File current;
  for (int fd = directory; !SameFile(here, top); fd = current.fd()) {
    File parent(openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat above {};
    if (!parent.is_open() || fstat(parent.fd(), &above) != 0 || SameFile(above, here))
      return false;  // the top, or lost on the way
    current = std::move(parent);
    here = above;
  }
  return true;
}

// The directory `path` inside `root`, reached without leaving it: ".." above
// it and links that point out are refused (EXDEV). Links that stay inside
// are followed, absolute ones too, as a sysop's own tree may hold them.
int OpenDirectoryBeneath(int root, const std::string& path) {
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  int fd = static_cast<int>(syscall(SYS_openat2, root, path.c_str(), &how, sizeof how));
  if (fd >= 0 || (errno != EXDEV && errno != ENOSYS && errno != EPERM)) return fd;
  // An absolute link, or a kernel without openat2 (before 5.6, or a filter
  // that hides it): where the name leads, then whether that is inside.
  File directory(openat(root, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!directory.is_open()) return -1;
  if (!IsBeneath(directory.fd(), root)) {
    errno = EXDEV;
    return -1;
  }
  return directory.Release();
}

// OpenParent's work, with errno left as the system set it.
int OpenParentDirectory(const Place& place, std::string& name) {
  auto [directory, base] = SplitPath(place.path);
  name = base;
  if (name.empty() || name == "." || name == "..") {
    errno = EISDIR;
    return -1;
  }
  if (directory.empty()) directory = ".";
  if (place.root.empty()) return open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  File root(open(place.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return root.is_open() ? OpenDirectoryBeneath(root.fd(), directory) : -1;
}

// OpenParentDirectory's failure, in the system's words but for the one
// refusal it has none for.
[[noreturn]] void FailToReach(const std::string& what, const std::string& path, int error) {
  if (error == EXDEV) FailAt(what, path, "a link leads out of its drive");
  FailAt(what, path, error);
}

// The directory of `place`'s file, opened, into `parent`; errno when not.
int OpenParentInto(const Place& place, Parent& parent) {
  parent.path = place.Joined();
  std::string directory = ParentDirectory(parent.path);
  int fd = OpenParentDirectory(place, parent.name);
  int error = errno;
  parent.directory = File(fd, directory);
  return fd >= 0 ? 0 : error;
}

bool IsDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string TemporaryName(std::string_view name, int attempt) {
  return "." + std::string(name) + "." + std::to_string(getpid()) + "." + std::to_string(attempt) +
         ".tmp";
}

// ".<name>.<pid>.<attempt>.tmp"
bool IsTemporaryName(std::string_view entry, std::string_view name) {
  std::string prefix = "." + std::string(name) + ".";
  constexpr std::string_view kSuffix = ".tmp";
  if (entry.size() <= prefix.size() + kSuffix.size() || !entry.starts_with(prefix) ||
      !entry.ends_with(kSuffix))
    return false;
  std::string_view numbers =
      entry.substr(prefix.size(), entry.size() - prefix.size() - kSuffix.size());
  size_t dot = numbers.find('.');
  return dot != std::string_view::npos && IsDigits(numbers.substr(0, dot)) &&
         IsDigits(numbers.substr(dot + 1));
}

// A temporary file beside the one it is to replace, removed again unless it
// took that file's place. Never an existing file: a name already taken, even
// by a link, is stepped around.
class TemporaryFile {
 public:
  TemporaryFile(const Parent& parent, mode_t mode) : directory_(parent.directory.fd()) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      name_ = TemporaryName(parent.name, attempt);
      int fd = openat(directory_, name_.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd >= 0) {
        file_ = File(fd, parent.path);  // its failures name the file it stands in for
        return;
      }
      if (errno != EEXIST) break;
    }
    error_ = errno;
    name_.clear();
  }
  ~TemporaryFile() {
    file_.Close();
    if (!name_.empty()) unlinkat(directory_, name_.c_str(), 0);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  File& file() { return file_; }
  const std::string& name() const { return name_; }
  // Why it could not be created.
  int error() const { return error_; }
  // It is in place under its new name: nothing to remove.
  void Renamed() { name_.clear(); }

 private:
  int directory_;
  File file_;
  std::string name_;
  int error_ = 0;
};

std::span<const uint8_t> Bytes(std::string_view text) {
  return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void SyncDirectory(const Parent& parent, std::string_view what) {
  int fd = openat(parent.directory.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string directory = ParentDirectory(parent.path);
  if (fd < 0) FailAt("cannot open the directory of " + std::string(what), directory, errno);
  File(fd, directory).SyncAndClose("the directory of " + std::string(what));
}

bool Refused(int error) { return error == EACCES || error == EPERM; }

// What ReplaceFile says of an existing `old` it will not replace.
std::optional<std::string> RefusalOf(const struct stat& old) {
  if (S_ISREG(old.st_mode)) return std::nullopt;
  if (S_ISLNK(old.st_mode)) return "not a regular file (a link)";
  if (S_ISDIR(old.st_mode)) return "not a regular file (a directory)";
  return "not a regular file";
}

// Replaces the file through a temporary one and a rename; false, with
// nothing changed, when the directory does not let this user replace `old`.
bool ReplaceByRename(const Parent& parent, const struct stat* old, std::string_view bytes,
                     std::string_view what) {
  TemporaryFile temporary(parent, old != nullptr ? 0600 : 0666);
  if (!temporary.file().is_open()) {
    if (old != nullptr && Refused(temporary.error())) return false;
    FailAt("cannot create " + std::string(what), parent.path, temporary.error());
  }
  int fd = temporary.file().fd();
  if (old != nullptr) {
    // The owner and group stay where this process may keep them (the group
    // alone when it is one of ours); otherwise the file becomes ours, as a
    // new one would. The mode last, since a change of owner clears some bits.
    [[maybe_unused]] bool kept = fchown(fd, old->st_uid, old->st_gid) == 0 ||
                                 fchown(fd, static_cast<uid_t>(-1), old->st_gid) == 0;
    if (fchmod(fd, old->st_mode & 07777) != 0)
      FailAt("cannot give its permissions to " + std::string(what), parent.path, errno);
  }
  temporary.file().WriteAt(Bytes(bytes), 0, what);
  temporary.file().SyncAndClose(what);
  const int directory = parent.directory.fd();
  if (renameat(directory, temporary.name().c_str(), directory, parent.name.c_str()) != 0) {
    // A sticky directory lets only the file's owner replace it.
    if (old != nullptr && Refused(errno)) return false;
    FailAt("cannot put in place " + std::string(what), parent.path, errno);
  }
  temporary.Renamed();
  SyncDirectory(parent, what);
  return true;
}

}  // namespace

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

std::string Place::Joined() const {
  if (root.empty()) return path;
  return path.empty() || path == "." ? root : JoinPath(root, path);
}

Parent OpenParent(const Place& place, std::string_view what) {
  Parent parent;
  if (int error = OpenParentInto(place, parent); error != 0)
    FailToReach("cannot open the directory of " + std::string(what), parent.directory.path(),
                error);
  return parent;
}

std::vector<std::string> StrayTemporaryFiles(const File& directory, std::string_view name) {
  std::vector<std::string> strays;
  int fd = openat(directory.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return strays;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return strays;
  }
  while (dirent* entry = readdir(dir)) {
    if (IsTemporaryName(entry->d_name, name)) strays.push_back(entry->d_name);
  }
  closedir(dir);
  return strays;
}

std::optional<std::string> ReplaceRefusal(const Place& place) {
  Parent parent;
  struct stat old {};
  if (OpenParentInto(place, parent) != 0 ||
      fstatat(parent.directory.fd(), parent.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0)
    return std::nullopt;
  return RefusalOf(old);
}

void ReplaceFile(const Place& place, std::string_view bytes, std::string_view what) {
  Parent parent;
  if (int error = OpenParentInto(place, parent); error != 0)
    FailToReach("cannot create " + std::string(what), parent.path, error);
  const int directory = parent.directory.fd();
  const char* name = parent.name.c_str();
  // Writes are one at a time (the record's lock), so these are a killed
  // writer's, never another's at work.
  for (const std::string& stray : StrayTemporaryFiles(parent.directory, parent.name))
    unlinkat(directory, stray.c_str(), 0);

  struct stat old {};
  bool replacing = fstatat(directory, name, &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!replacing && errno != ENOENT)
    FailAt("cannot look at " + std::string(what), parent.path, errno);
  if (std::optional<std::string> refusal = replacing ? RefusalOf(old) : std::nullopt)
    FailAt("cannot replace " + std::string(what), parent.path, *refusal);
  // The file's own permission decides, as it would for a rewrite in place.
  File existing;
  if (replacing) {
    existing =
        File(openat(directory, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC),
             parent.path);
    if (!existing.is_open()) FailAt("cannot write " + std::string(what), parent.path, errno);
  }
  // Other links to the file would keep the old screen.
  if ((!replacing || old.st_nlink <= 1) &&
      ReplaceByRename(parent, replacing ? &old : nullptr, bytes, what))
    return;
  // In place, as the board's other tools would write it.
  existing.WriteAt(Bytes(bytes), 0, what);
  if (ftruncate(existing.fd(), static_cast<off_t>(bytes.size())) != 0)
    FailAt("cannot write " + std::string(what), parent.path, errno);
  existing.SyncAndClose(what);
}

std::optional<std::string> ReadRegularFile(const Place& place, size_t limit) {
  std::string name;
  File directory(OpenParentDirectory(place, name));
  if (!directory.is_open()) return std::nullopt;
  File file(openat(directory.fd(), name.c_str(),
                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (!file.is_open() || fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size > static_cast<off_t>(limit))
    return std::nullopt;
  std::string held(static_cast<size_t>(st.st_size), '\0');
  try {
    std::span buffer(reinterpret_cast<uint8_t*>(held.data()), held.size());
    held.resize(file.ReadAt(buffer, 0, "the file"));
  } catch (const Failure&) {
    return std::nullopt;
  }
  return held;
}

Removal RemoveRegularFile(const Place& place) {
  std::string name;
  File directory(OpenParentDirectory(place, name));
  auto missing_or_refused = [] {
    return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == ELOOP
               ? Removal::kMissing
               : Removal::kRefused;
  };
  if (!directory.is_open()) return missing_or_refused();
  struct stat st {};
  if (fstatat(directory.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return missing_or_refused();
  if (!S_ISREG(st.st_mode)) return Removal::kNotRegular;
  if (unlinkat(directory.fd(), name.c_str(), 0) != 0) return missing_or_refused();
  return Removal::kRemoved;
}

std::string ParentDirectory(const std::string& path) {
  std::string directory = SplitPath(path).first;
  return directory.empty() ? "." : directory;
}

std::string JoinPath(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  if (directory.back() == '/') return directory + std::string(name);
  return directory + "/" + std::string(name);
}

std::vector<std::string> EntriesIgnoringCase(const std::string& directory, std::string_view name) {
  std::vector<std::string> entries;
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return entries;
  while (dirent* entry = readdir(dir)) {
    if (EqualsIgnoringCase(entry->d_name, name)) entries.emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end());
  return entries;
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
