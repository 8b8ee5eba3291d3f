#include "host/directory_entries.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string_view>

#include "host/place.h"

namespace vella::host {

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
