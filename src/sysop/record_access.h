// The companion's way to the record file in the working directory: reads
// under a shared lock, so that it never sees a counted run half done, and
// writes only under the record's own lock, as the runs do.
#ifndef VELLA_SYSOP_RECORD_ACCESS_H_
#define VELLA_SYSOP_RECORD_ACCESS_H_

#include <functional>
#include <optional>
#include <string>

#include "record/config_record.h"

namespace vella::sysop {

// The name the runs use for the record file here, when there is one.
std::optional<std::string> FindRecordFile();

// Reads the record under a shared lock. Fails, of kind kFileNotFound when
// there is no record file, and of the other kind when it is not a regular
// file or cannot be read. Creates nothing.
ConfigRecord ReadRecord();

// Changes the record under its write lock, creating a missing file with zero
// bytes first, as the menu does; the bytes after the record stay as they are.
void UpdateRecord(const std::function<void(ConfigRecord&)>& change);

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_RECORD_ACCESS_H_
