// Whole-file replacement by a temporary file and a rename.
#ifndef VELLA_HOST_REPLACE_FILE_H_
#define VELLA_HOST_REPLACE_FILE_H_

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file.h"
#include "host/place.h"

namespace vella::host {

// The mode, and where this process may give them the owner and group, that
// a file written anew is to take.
struct FileOwnership {
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};

enum class Replacement {
  kRenamed,  // a new file took the name
  kInPlace,  // the file at the name was rewritten
};

// Replaces the file at `place` with `bytes`. Where the directory allows it,
// a reader finds the old bytes or the new ones, whole, and a crash leaves one
// of the two: written into a temporary file beside it, put on disk, renamed
// over the name, and the directory put on disk; the new file keeps the old
// one's mode, and its owner and group where this process may give them (or
// those of `like`, when given). Where the directory does not (another user's
// directory, a sticky one), or the file has other links that must see the
// new bytes too, the file is rewritten in place: emptied and put on disk
// first, so that it never holds a mix of the two, only nothing, the new
// bytes' beginning or all of them. Either way a file this user may not
// write is a failure. The name must be absent or a regular file (a link is
// neither followed nor replaced). A failure (a full disk) leaves no
// temporary file; the temporary files a killed writer left beside the file
// are removed.
Replacement ReplaceFile(const Place& place, std::string_view bytes, std::string_view what,
                        const FileOwnership* like = nullptr);
// Why ReplaceFile refuses what stands at `place` ("not a regular file (a
// link)"); none for a regular file, for nothing, and where the directory
// cannot be reached (ReplaceFile's own failure then).
std::optional<std::string> ReplaceRefusal(const Place& place);

// The temporary files ReplaceFile leaves when it is killed, beside the file
// `name` in `directory`: their names.
std::vector<std::string> StrayTemporaryFiles(const File& directory, std::string_view name);

}  // namespace vella::host

#endif  // VELLA_HOST_REPLACE_FILE_H_
