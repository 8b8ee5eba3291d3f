#include "host/lock_queue.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdio>

#include "host/event_log.h"
#include "host/signals.h"

namespace vella::host {
namespace {

// File systems whose locks other machines take too. Not in <linux/magic.h>:
// GFS2, Lustre, OrangeFS.
constexpr unsigned long kSharedFileSystems[] = {
    NFS_SUPER_MAGIC,  SMB_SUPER_MAGIC, CIFS_SUPER_MAGIC, SMB2_SUPER_MAGIC, FUSE_SUPER_MAGIC,
    CEPH_SUPER_MAGIC, AFS_SUPER_MAGIC, AFS_FS_MAGIC,     V9FS_MAGIC,       OCFS2_SUPER_MAGIC,
    CODA_SUPER_MAGIC, 0x01161970,      0x0BD00BD0,       0x20030528,
};

std::string QueueName(const struct stat& file) {
  char name[96];
  std::snprintf(name, sizeof name, "vellamorinth-%u-%llx-%llx.queue",
                static_cast<unsigned>(geteuid()), static_cast<unsigned long long>(file.st_dev),
                static_cast<unsigned long long>(file.st_ino));
  return name;
}

}  // namespace

bool SharedOverTheNetwork(int fd) {
  struct statfs status {};
  if (fstatfs(fd, &status) != 0) return false;
  for (unsigned long type : kSharedFileSystems) {
    if (static_cast<unsigned long>(status.f_type) == type) return true;
  }
  return false;
}

LockQueue LockQueue::For(const struct stat& file, std::span<const char* const> directories) {
  const std::string name = QueueName(file);
  for (const char* directory : directories) {
    std::string path = std::string(directory) + "/" + name;
    // Never through a link, never a FIFO's wait; read-only is enough to lock.
    int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
      // Said when something stands under the name (a link: ELOOP; another's
      // file where the directory protects them: EACCES); a directory that
      // takes no files of this user's is only passed over.
      int error = errno;
      struct stat there {};
      if (error == ELOOP || (error == EACCES && lstat(path.c_str(), &there) == 0))
        LogEvent("lock queue " + path + " not used: " + (error == ELOOP ? "a link" : "refused"));
      continue;
    }
    File queue(fd, path);
    struct stat status {};
    if (fstat(fd, &status) != 0) continue;
    if (!S_ISREG(status.st_mode) || status.st_uid != geteuid()) {
      // Anyone could hold a lock on a file someone else made here.
      LogEvent("lock queue " + path + " not used: not a file of this user's");
      continue;
    }
    return LockQueue(std::move(queue));
  }
  return LockQueue();
}

int LockQueue::WaitForTurn(std::chrono::steady_clock::time_point deadline,
                           bool terminations_end_it) {
  int fd = file_.fd();
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  if (errno != EWOULDBLOCK) return -1;
  int (*wait)(void*) = [](void* context) { return flock(*static_cast<int*>(context), LOCK_EX); };
  return WaitUnlessSignalled(wait, &fd, deadline, terminations_end_it);
}

}  // namespace vella::host
