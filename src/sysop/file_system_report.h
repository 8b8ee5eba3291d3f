// What the companion says of the file system under the record and the
// display directory, for a board whose lines run on several machines.
#ifndef VELLA_SYSOP_FILE_SYSTEM_REPORT_H_
#define VELLA_SYSOP_FILE_SYSTEM_REPORT_H_

#include <optional>
#include <string>
#include <string_view>

#include "host/file_system.h"
#include "sysop/finding.h"

namespace vella::sysop {

// The mount that holds `path`, and for a GlusterFS client whether it passes
// data straight through and whether it has the quick-read translator.
struct FileSystemHere {
  host::Mount mount;
  std::optional<bool> direct_io;
  std::optional<bool> quick_read;
};
std::optional<FileSystemHere> FileSystemOf(const std::string& path);

// "ext4 (/dev/sda1 on /)", with GlusterFS's direct I/O and quick-read.
std::string Described(const FileSystemHere& here);

// What a board whose lines run on several machines needs of the file system
// under `what` ("the record", locked by every run; "the display directory"):
// locks that hold across machines, and data read as the last writer left it.
Finding FileSystemFinding(std::string_view what, const FileSystemHere& here, bool locked);

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_FILE_SYSTEM_REPORT_H_
