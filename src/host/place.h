// Where a file is, confined to its drive's directory, and the few things done
// to a file there without following links.
#ifndef VELLA_HOST_PLACE_H_
#define VELLA_HOST_PLACE_H_

#include <optional>
#include <string>
#include <string_view>

#include "host/file.h"

namespace vella::host {

// Where a file is: `path` inside the directory `root`, never outside it
// (neither ".." nor a link leads out); without a root, `path` as it stands.
struct Place {
  std::string root{};
  std::string path{};
  // The host path, for messages and for what needs no confinement.
  std::string Joined() const;
};

// The directory a place's file is in, opened for use with the *at() calls,
// and the file's own name there (one component).
struct Parent {
  File directory;
  std::string name;
  std::string path;  // the file's, for failures
};
// Fails, naming `what`, when the directory cannot be reached, or lies
// outside the place's root.
Parent OpenParent(const Place& place, std::string_view what);

// OpenParent's work without the failure: the errno why `parent` could not be
// opened, or 0.
int TryOpenParent(const Place& place, Parent& parent);
// The failure for TryOpenParent's `error`, in the system's words but for the
// one refusal it has none for (a link out of the root).
[[noreturn]] void FailToReach(std::string_view what, const std::string& path, int error);

// The bytes of the regular file at `place` (a link is not followed), when it
// holds at most `limit` of them; none otherwise, or when it cannot be read.
std::optional<std::string> ReadRegularFile(const Place& place, size_t limit);

enum class Removal {
  kRemoved,
  kMissing,     // nothing at the name (errno says why)
  kNotRegular,  // a link, a FIFO, a device, a directory: left alone
  kRefused,     // errno says why
};
// Deletes the regular file at `place` and nothing else.
Removal RemoveRegularFile(const Place& place);

// `name` inside `directory` (empty: the working directory).
std::string JoinPath(const std::string& directory, std::string_view name);
// The directory that holds `path`: "." for a bare name, "/" for a name in
// the root.
std::string ParentDirectory(const std::string& path);

}  // namespace vella::host

#endif  // VELLA_HOST_PLACE_H_
