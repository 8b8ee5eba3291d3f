// The names a directory holds, for the companion's look at what a board
// would pick among.
#ifndef VELLA_HOST_DIRECTORY_ENTRIES_H_
#define VELLA_HOST_DIRECTORY_ENTRIES_H_

#include <optional>
#include <string>
#include <vector>

namespace vella::host {

// Every entry of `directory` but "." and "..", in byte order; none when it
// cannot be read (missing, not a directory, no permission).
std::optional<std::vector<std::string>> DirectoryEntries(const std::string& directory);
// True when something (a file, a link, a directory) stands at `path`.
bool EntryExists(const std::string& path);
// Those of its entries that are directories (links to one included).
std::vector<std::string> Subdirectories(const std::string& directory);

}  // namespace vella::host

#endif  // VELLA_HOST_DIRECTORY_ENTRIES_H_
