#include "host/file_state.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "host/failure.h"

namespace vella::host {
namespace {

void SyncDirectory(int at, const std::string& path, std::string_view what) {
  int fd = openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) FailAt("cannot open the directory of " + std::string(what), path, errno);
  File(fd, path).SyncAndClose("the directory of " + std::string(what));
}

void SyncDirectory(const std::string& path, std::string_view what) {
  SyncDirectory(AT_FDCWD, path, what);
}

}  // namespace

FileAt LookAtFile(const Place& place, std::string_view what) {
  FileAt at;
  Parent parent;
  try {
    parent = OpenParent(place, what);
  } catch (const Failure&) {
    struct stat st {};
    std::string directory = ParentDirectory(place.Joined());
    if (stat(directory.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return at;
    throw;
  }
  at.name = parent.name;
  struct stat st {};
  if (fstatat(parent.directory.fd(), parent.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return at;
    FailAt("cannot look at " + std::string(what), parent.path, errno);
  }
  at.ownership = {st.st_mode, st.st_uid, st.st_gid};
  at.links = st.st_nlink;
  if (!S_ISREG(st.st_mode)) {
    at.kind = FileAt::Kind::kOther;
    return at;
  }
  File file(openat(parent.directory.fd(), parent.name.c_str(),
                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC),
            parent.path);
  if (!file.is_open()) FailAt("cannot read " + std::string(what), parent.path, errno);
  at.bytes = file.ReadAll(what);
  at.kind = FileAt::Kind::kRegular;
  return at;
}

void EmptyFile(const Place& place, std::string_view what) {
  Parent parent = OpenParent(place, what);
  File file(openat(parent.directory.fd(), parent.name.c_str(),
                   O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC),
            parent.path);
  if (!file.is_open()) FailAt("cannot empty " + std::string(what), parent.path, errno);
  if (ftruncate(file.fd(), 0) != 0) FailAt("cannot empty " + std::string(what), parent.path, errno);
  file.SyncAndClose(what);
}

void MakeDirectory(const std::string& path, std::string_view what) {
  if (mkdir(path.c_str(), 0777) != 0) {
    struct stat st {};
    if (errno != EEXIST || lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      FailAt("cannot make " + std::string(what), path, errno == EEXIST ? ENOTDIR : errno);
    return;
  }
  SyncDirectory(ParentDirectory(path), what);
}

void RemoveFile(const Place& place, std::string_view what) {
  Parent parent = OpenParent(place, what);
  if (unlinkat(parent.directory.fd(), parent.name.c_str(), 0) != 0) {
    if (errno == ENOENT) return;
    FailAt("cannot remove " + std::string(what), parent.path, errno);
  }
  SyncDirectory(parent.directory.fd(), ".", what);
}

void RemoveEmptyDirectory(const std::string& path) {
  if (rmdir(path.c_str()) != 0) return;
  try {
    SyncDirectory(ParentDirectory(path), "a directory");
  } catch (const Failure&) {
    // Gone all the same; an empty directory that comes back is harmless.
  }
}

}  // namespace vella::host
