// The companion's way to the record file in the working directory: the same
// record file, with the same locks, as the runs use. It reads under a shared
// lock, so that it never sees a counted run half done, and writes only under
// the record's own lock.
#ifndef VELLA_SYSOP_RECORD_ACCESS_H_
#define VELLA_SYSOP_RECORD_ACCESS_H_

#include <sys/types.h>

#include <functional>
#include <string>

#include "record/config_record.h"

namespace vella::sysop {

// The record as read, and the file it came from.
struct RecordRead {
  ConfigRecord record;
  std::string name;  // as the runs find it here
  off_t size = 0;    // of the file: fewer than 496 bytes read the rest as zero
};
// Reads the record under a shared lock, waiting while a run holds it. Fails
// (kind kFileNotFound) when there is no record file, and when it is not a
// regular file or cannot be read. Creates nothing.
RecordRead ReadRecordFile();
inline ConfigRecord ReadRecord() { return ReadRecordFile().record; }

// Changes the record under its write lock, creating a missing file with zero
// bytes first, as the menu does; the bytes after the record stay as they are.
// `change` sees the record as it is under the lock; what it throws leaves the
// file as it was. True when there was no record file before.
bool UpdateRecord(const std::function<void(ConfigRecord&)>& change);

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_RECORD_ACCESS_H_
