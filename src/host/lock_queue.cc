#include "host/lock_queue.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "host/event_log.h"
#include "host/signals.h"

namespace vella::host {

bool SharedOverTheNetwork(int fd) {
  // Asked on every counted call, a local disk's too: filled by the call, and
  // the kinds told apart by a switch rather than a loop over a table.
  struct statfs status;
  if (fstatfs(fd, &status) != 0) return false;
  // File systems whose locks other machines take too. Not in <linux/magic.h>:
  // GFS2, Lustre, OrangeFS.
  switch (static_cast<unsigned long>(status.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
    case FUSE_SUPER_MAGIC:
    case CEPH_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case AFS_FS_MAGIC:
    case V9FS_MAGIC:
    case OCFS2_SUPER_MAGIC:
    case CODA_SUPER_MAGIC:
    case 0x01161970:
    case 0x0BD00BD0:
    case 0x20030528:
      return true;
    default:
      return false;
  }
}

namespace {

std::string QueueName(const struct stat& file) {
  char name[96];
  std::snprintf(name, sizeof name, "vellamorinth-%u-%llx-%llx.queue",
                static_cast<unsigned>(geteuid()), static_cast<unsigned long long>(file.st_dev),
                static_cast<unsigned long long>(file.st_ino));
  return name;
}

}  // namespace

LockQueue LockQueue::For(const struct stat& file, std::span<const char* const> directories) {
  const std::string name = QueueName(file);
  for (const char* directory : directories) {
    std::string path = std::string(directory) + "/" + name;
    // Never through a link, never a FIFO's wait; written to by no one, but
    // the places' write locks need it open for writing.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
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

namespace {

// Place `place` in the line: a write lock on its byte of the queue file,
// the process's own, so that the holder can be named.
struct flock PlaceLock(int place) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = place;
  lock.l_len = 1;
  return lock;
}

// The process holding `place`; 0 when none does.
pid_t HolderOf(int fd, int place) {
  struct flock lock = PlaceLock(place);
  if (fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK) return 0;
  return lock.l_pid;
}

}  // namespace

int LockQueue::WaitForTurn(std::chrono::steady_clock::time_point deadline,
                           std::chrono::steady_clock::duration patience, bool terminations_end_it) {
  int fd = file_.fd();
  struct Request {
    int fd;
    struct flock lock;
  } request{fd, {}};
  int (*wait)(void*) = [](void* context) {
    auto* r = static_cast<Request*>(context);
    return fcntl(r->fd, F_SETLKW, &r->lock);
  };
  for (int row = 0;; ++row) {
    const int first = row * kPlacesAtTheServer;
    for (int place = first; place < first + kPlacesAtTheServer; ++place) {
      struct flock lock = PlaceLock(place);
      if (fcntl(fd, F_SETLK, &lock) == 0) return 0;
      if (errno != EACCES && errno != EAGAIN) return -1;
    }
    // Every place of the row taken: this run waits for one of them, the
    // runs spread over them by their ids.
    const int place = first + static_cast<int>(getpid() % kPlacesAtTheServer);
    request.lock = PlaceLock(place);
    for (;;) {
      const pid_t holder = HolderOf(fd, place);
      const auto until = std::min(deadline, std::chrono::steady_clock::now() + patience);
      if (WaitUnlessSignalled(wait, &request, until, terminations_end_it) == 0) return 0;
      if (errno != ETIMEDOUT || until == deadline) return -1;
      // A place that has not changed hands for so long is held by a run
      // that does not move (stopped by a caller's Ctrl+S or SIGSTOP, or
      // stuck at the server): it must not hold this machine's others back,
      // who go on to the next row. The last row's places are waited for:
      // more waiters at the server would stall its client.
      if (HolderOf(fd, place) == holder && row + 1 < kRowsOfPlaces) break;
    }
  }
}

}  // namespace vella::host
