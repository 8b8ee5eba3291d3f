#include "host/file_state.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

std::optional<std::string> RemovalRefusal(const Place& place) {
  Parent parent;
  try {
    parent = OpenParent(place, "the display file");
  } catch (const Failure&) {
    return std::nullopt;  // the writer's own failure
  }
  struct stat file {
  }, directory{};
  if (fstatat(parent.directory.fd(), parent.name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0 ||
      fstat(parent.directory.fd(), &directory) != 0)
    return std::nullopt;
  const std::string path = ParentDirectory(parent.path);
  auto owner = [](uid_t uid) { return "user " + std::to_string(uid); };
  if (faccessat(parent.directory.fd(), ".", W_OK | X_OK, AT_EACCESS) != 0)
    return "this user may not change its directory " + path + " (" + owner(directory.st_uid) +
           "'s, mode " +
           [&] {
             char mode[8];
             std::snprintf(mode, sizeof mode, "%04o", directory.st_mode & 07777);
             return std::string(mode);
           }() +
           "): " + std::strerror(errno);
  uid_t me = geteuid();
  if ((directory.st_mode & S_ISVTX) != 0 && me != 0 && me != file.st_uid && me != directory.st_uid)
    return "its directory " + path + " is sticky, and the file is " + owner(file.st_uid) + "'s";
  return std::nullopt;
}

bool MayCreateIn(const std::string& directory) {
  return faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::optional<std::vector<std::string>> DirectoryEntries(const std::string& directory) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> entries;
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") entries.emplace_back(name);
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end());
  return entries;
}

bool EntryExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> Subdirectories(const std::string& directory) {
  std::vector<std::string> found;
  for (const std::string& name : DirectoryEntries(directory).value_or(std::vector<std::string>{})) {
    struct stat st;
    if (stat(JoinPath(directory, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      found.push_back(name);
  }
  return found;
}

}  // namespace vella::host
