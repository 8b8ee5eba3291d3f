// The file system a file is on, as the kernel's table of mounts says: what a
// board whose lines run on several machines must know of its record's and
// its display directory's.
#ifndef VELLA_HOST_FILE_SYSTEM_H_
#define VELLA_HOST_FILE_SYSTEM_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vella::host {

struct Mount {
  std::string type;    // "ext4", "nfs4", "fuse.glusterfs", ...
  std::string source;  // "/dev/sda1", "server:/export", "server:volume"
  std::string mount_point;
  std::vector<std::string> options;  // the mount's, then the file system's

  // Whether an option is `name` itself or starts "name=".
  bool Has(std::string_view name) const;
  // The value of option "name=value"; no value when there is none.
  std::optional<std::string> Value(std::string_view name) const;
};

// The mount that holds `path` (absolute, without links) in the text of a
// mountinfo table: the one whose mount point is its longest leading
// directory, the last mounted of several there.
std::optional<Mount> MountHolding(std::string_view mountinfo, std::string_view path);
// The same for an existing file or directory, from /proc/self/mountinfo; no
// value when either cannot be read.
std::optional<Mount> MountOf(const std::string& path);

// What the file system holding `path` has left for this user.
struct FreeSpace {
  uint64_t bytes = 0;
  uint64_t files = 0;  // files it may still make; ~0 where it keeps no count
  uint64_t block = 0;  // the size of the block a growing file takes
};
std::optional<FreeSpace> FreeSpaceAt(const std::string& path);

// Whether the GlusterFS client serving `mount_point` passes reads and writes
// straight to the servers (direct-io-mode=enable), from that client
// process's command line under `proc`: the mount table does not say. No
// value when no such process is in view (another container, hidden pids).
std::optional<bool> GlusterDirectIo(const std::string& mount_point,
                                    const std::string& proc = "/proc");
// Whether the GlusterFS client serving `mount_point` has the volume's
// quick-read translator, which answers a read from a copy of a small file
// kept since its lookup: no read of a run gets past it, O_DIRECT's
// included. From the graph the client shows under the mount's .meta. No
// value when that cannot be read.
std::optional<bool> GlusterQuickRead(const std::string& mount_point);

}  // namespace vella::host

#endif  // VELLA_HOST_FILE_SYSTEM_H_
