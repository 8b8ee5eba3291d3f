// Apart from the record's own file: only check asks this, and the file
// system's code it needs (std::filesystem, streams) would add their start-up
// to every counted run's (bench/run: 600 instructions).
#include "record/record_space.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

#include "host/file_system.h"
#include "record/config_file.h"

namespace vella {

std::optional<std::string> RecordSpaceProblem() {
  std::optional<std::string> name = FindConfigFile();
  struct stat status {};
  bool exists = name && stat(name->c_str(), &status) == 0;
  // Its blocks may hold the 496 bytes already.
  if (exists && (status.st_size >= static_cast<off_t>(kRecordSize) ||
                 status.st_blocks * 512 >= static_cast<blkcnt_t>(kRecordSize)))
    return std::nullopt;
  std::optional<host::FreeSpace> free = host::FreeSpaceAt(exists ? *name : ".");
  if (!free) return std::nullopt;
  std::string what =
      exists ? "to grow it to " + std::to_string(kRecordSize) + " bytes" : "to make it";
  if (free->bytes < std::max<uint64_t>(free->block, kRecordSize))
    return "the record's file system has no space left " + what;
  if (!exists && free->files == 0) return "the record's file system has no file left " + what;
  return std::nullopt;
}

}  // namespace vella
