#include "host/place.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "host/failure.h"

namespace vella::host {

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

}  // namespace

std::string Place::Joined() const {
  if (root.empty()) return path;
  return path.empty() || path == "." ? root : JoinPath(root, path);
}

Parent OpenParent(const Place& place, std::string_view what) {
  Parent parent;
  if (int error = TryOpenParent(place, parent); error != 0)
    FailToReach("cannot open the directory of " + std::string(what), parent.directory.path(),
                error);
  return parent;
}

[[noreturn]] void FailToReach(std::string_view what, const std::string& path, int error) {
  if (error == EXDEV) FailAt(what, path, "a link leads out of its drive");
  FailAt(what, path, error);
}

int TryOpenParent(const Place& place, Parent& parent) {
  parent.path = place.Joined();
  std::string directory = ParentDirectory(parent.path);
  int fd = OpenParentDirectory(place, parent.name);
  int error = errno;
  parent.directory = File(fd, directory);
  return fd >= 0 ? 0 : error;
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

}  // namespace vella::host
