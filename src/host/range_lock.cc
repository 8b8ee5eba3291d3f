#include "host/range_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "host/board.h"
#include "host/coherence.h"
#include "host/failure.h"
#include "host/lock_queue.h"
#include "host/signals.h"

namespace vella::host {

namespace {

// Who holds what `wanted` asks for, as a sysop would look for it. Where
// other machines share the file, the process may be one of theirs.
std::string Holder(int fd, struct flock wanted, bool shared) {
  if (fcntl(fd, F_GETLK, &wanted) == 0 && wanted.l_type != F_UNLCK && wanted.l_pid > 0)
    return "by process " + std::to_string(wanted.l_pid) +
           (shared ? ", on this machine or another," : "");
  return "elsewhere";
}

}  // namespace

void LockRange(const File& file, off_t start, off_t length, TerminationDuringLock termination,
               std::string_view what, LockType type) {
  int fd = file.fd();
  struct flock lock {};
  lock.l_type = type == LockType::kShared ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  // Asked before the lock is taken: on a network file system it may be a
  // round trip to the server, which the lock's holder should not wait for.
  const bool shared = SharedOverTheNetwork(fd);
  if (fcntl(fd, F_SETLK, &lock) == 0) {  // free: one call, as nearly always
    if (shared) ForgetCachedData(fd, start, length);
    return;
  }
  // A run without the lock could lose a call or overtake a writer: a lock the
  // system refuses (ENOLCK, or EINVAL where it has none) is a failure too.
  if (errno != EACCES && errno != EAGAIN && errno != EINTR)
    FailAt("cannot lock " + std::string(what), file.path(), errno);
  // Held elsewhere. Waited for in the kernel, which hands the lock over the
  // moment it is let go; the limit begins now.
  bool ends = termination == TerminationDuringLock::kEndsTheWait;
  if (ends) ThrowIfTerminated();
  const auto deadline = std::chrono::steady_clock::now() + Board().lock_limit;
  auto fail = [&](int error) {
    if (error == EINTR) ThrowIfTerminated();
    if (error == ETIMEDOUT)
      FailAt("cannot lock " + std::string(what), file.path(),
             "held " + Holder(fd, lock, shared) + " for longer than the limit of " +
                 std::to_string(Board().lock_limit.count()) + " s");
    FailAt("cannot lock " + std::string(what), file.path(), error);
  };
  // Where other machines share the file, a few of this machine's runs at a
  // time wait at the server; a place is given up once the lock is this run's.
  LockQueue queue;
  if (struct stat status{}; shared && fstat(fd, &status) == 0) queue = LockQueue::For(status);
  if (queue.is_open() && queue.WaitForTurn(deadline, Board().lock_limit / 10, ends) != 0) {
    // Only the limit and a termination end the wait; a queue that cannot be
    // locked is only slower without it.
    if (errno == ETIMEDOUT || errno == EINTR) fail(errno);
  }
  struct Request {
    int fd;
    struct flock* lock;
  } request{fd, &lock};
  int (*wait)(void*) = [](void* context) {
    auto* r = static_cast<Request*>(context);
    return fcntl(r->fd, F_SETLKW, r->lock);
  };
  if (WaitUnlessSignalled(wait, &request, deadline, ends) != 0) fail(errno);
  if (shared) ForgetCachedData(fd, start, length);
}

}  // namespace vella::host
