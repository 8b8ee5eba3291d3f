#include "host/replace_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "host/failure.h"
#include "host/temporary_file.h"

namespace vella::host {

namespace {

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

// A temporary file beside the one it is to replace. Never an existing file:
// a name already taken, even by a link, is stepped around.
TemporaryFile TemporaryBeside(const Parent& parent, mode_t mode) {
  TemporaryFile temporary;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = TemporaryFile(parent.directory.fd(), TemporaryName(parent.name, attempt), mode,
                              parent.path);  // its failures name the file it stands in for
    if (temporary.error() != EEXIST) break;
  }
  return temporary;
}

// Replaces the file through a temporary one and a rename; false, with
// nothing changed, when the directory does not let this user replace `old`.
bool ReplaceByRename(const Parent& parent, const struct stat* old, const FileOwnership* like,
                     std::string_view bytes, std::string_view what) {
  std::optional<FileOwnership> model;
  if (like != nullptr) {
    model = *like;
  } else if (old != nullptr) {
    model = FileOwnership{old->st_mode, old->st_uid, old->st_gid};
  }
  TemporaryFile temporary = TemporaryBeside(parent, model ? 0600 : 0666);
  if (!temporary.is_open()) {
    if (old != nullptr && Refused(temporary.error())) return false;
    FailAt("cannot create " + std::string(what), parent.path, temporary.error());
  }
  int fd = temporary.file().fd();
  if (model) {
    // The owner and group stay where this process may keep them (the group
    // alone when it is one of ours); otherwise the file becomes ours, as a
    // new one would. The mode last, since a change of owner clears some bits.
    [[maybe_unused]] bool kept = fchown(fd, model->owner, model->group) == 0 ||
                                 fchown(fd, static_cast<uid_t>(-1), model->group) == 0;
    if (fchmod(fd, model->mode & 07777) != 0)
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
  temporary.Keep();
  SyncDirectory(parent, what);
  return true;
}

}  // namespace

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
  if (TryOpenParent(place, parent) != 0 ||
      fstatat(parent.directory.fd(), parent.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0)
    return std::nullopt;
  return RefusalOf(old);
}

Replacement ReplaceFile(const Place& place, std::string_view bytes, std::string_view what,
                        const FileOwnership* like) {
  Parent parent;
  if (int error = TryOpenParent(place, parent); error != 0)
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
      ReplaceByRename(parent, replacing ? &old : nullptr, like, bytes, what))
    return Replacement::kRenamed;
  // In place, as the board's other tools would write it: emptied on disk
  // before the first new byte, so that no kill leaves the new bytes followed
  // by the old file's tail.
  if (ftruncate(existing.fd(), 0) != 0)
    FailAt("cannot write " + std::string(what), parent.path, errno);
  existing.Sync(what);
  existing.WriteAt(Bytes(bytes), 0, what);
  existing.SyncAndClose(what);
  return Replacement::kInPlace;
}

}  // namespace vella::host
