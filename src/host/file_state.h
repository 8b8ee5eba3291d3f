// What stands at a file's name, read whole with its mode and owner, and the
// few changes that the winning screen's keeping and putting back make beside
// ReplaceFile: a file emptied in place, a directory made, a file removed,
// each on disk before the call returns.
#ifndef VELLA_HOST_FILE_STATE_H_
#define VELLA_HOST_FILE_STATE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file.h"
#include "host/place.h"
#include "host/replace_file.h"

namespace vella::host {

struct FileAt {
  enum class Kind {
    kMissing,  // nothing at the name, or no directory to hold it
    kRegular,
    kOther,  // a link (not followed), a directory, a FIFO, a device
  };
  Kind kind = Kind::kMissing;
  std::string bytes{};  // kRegular's, every one of them
  FileOwnership ownership{};
  nlink_t links = 0;
  std::string name{};  // the entry's own name in its directory
};

// The file at `place`. Fails, naming `what`, the path and why, when a
// regular file stands there that cannot be read, or the directory cannot be
// looked into.
FileAt LookAtFile(const Place& place, std::string_view what);

// Empties the regular file at `place` where it stands (a link is not
// followed) and puts that on disk.
void EmptyFile(const Place& place, std::string_view what);

// Makes the directory `path` unless it is there, and puts its entry on disk.
void MakeDirectory(const std::string& path, std::string_view what);

// Removes the file at `place` and puts the directory on disk; a file already
// gone is no failure.
void RemoveFile(const Place& place, std::string_view what);

// Removes the directory `path` when it is empty (quietly otherwise), and
// puts that on disk.
void RemoveEmptyDirectory(const std::string& path);

// Why this user could not remove the file at `place`, nor replace it by a
// rename: its directory is sticky and neither it nor the file is this
// user's, or the directory may not be changed by this user. None when it
// could, and when there is no file.
std::optional<std::string> RemovalRefusal(const Place& place);

// Whether this user may create files in `directory`.
bool MayCreateIn(const std::string& directory);

// The names in `directory` but "." and "..", in byte order; none when it
// cannot be read (missing, not a directory, no permission).
std::optional<std::vector<std::string>> DirectoryEntries(const std::string& directory);
// True when something (a file, a link, a directory) stands at `path`.
bool EntryExists(const std::string& path);
// Those of its entries that are directories (links to one included).
std::vector<std::string> Subdirectories(const std::string& directory);

}  // namespace vella::host

#endif  // VELLA_HOST_FILE_STATE_H_
