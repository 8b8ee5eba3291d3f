// The line that the runs of one machine form while a file shared over the
// network is locked elsewhere: a few of them wait for the file's lock at the
// server, the others wait here for a place among those few. A server with a
// thousand lock requests waiting from one client hands the lock over slowly
// and stalls (GlusterFS: a holder's read or close held up for seconds;
// MooseFS: the whole mount frozen with 200, its client's threads all
// waiting), while a single waiter per machine leaves the lock idle at each
// hand-over to that machine.
#ifndef VELLA_HOST_LOCK_QUEUE_H_
#define VELLA_HOST_LOCK_QUEUE_H_

#include <sys/stat.h>

#include <chrono>
#include <span>
#include <string>

#include "host/file.h"

namespace vella::host {

// Whether the file open at `fd` is on a file system that other machines
// share (NFS, SMB, FUSE such as GlusterFS, Ceph, a cluster file system).
bool SharedOverTheNetwork(int fd);

// Where the machine's lines are kept: the first of these directories that
// takes the file.
inline constexpr const char* kQueueDirectories[] = {"/run/lock", "/tmp"};
// How many runs of a machine wait at the server at once: the places of one
// row, and of a further row while a run that does not move holds one of
// the first. Never more than a few: a MooseFS client has ten threads for
// all its requests. Two were as quick as one or four with two machines'
// bursts on GlusterFS, MooseFS and CephFS, and keep the lock busy when the
// calls come from one machine alone.
inline constexpr int kPlacesAtTheServer = 2;
inline constexpr int kRowsOfPlaces = 2;

class LockQueue {
 public:
  LockQueue() = default;
  // The line for the file `file` (its device and inode), of this user's
  // runs: a file of its own in the first of `directories` that takes it,
  // made if need be. None when no directory takes it, or when what stands
  // under its name is not a regular file of this user (a link, another's
  // file): the wait then goes straight to the file's lock.
  static LockQueue For(const struct stat& file,
                       std::span<const char* const> directories = kQueueDirectories);

  bool is_open() const { return file_.is_open(); }
  const std::string& path() const { return file_.path(); }
  // Waits for a place among the waiters at the server until `deadline`: 0
  // once this run has one; a place of the next row is taken once the one
  // waited for has not changed hands for as long as `patience` (its run
  // stopped, or stuck). -1 with ETIMEDOUT or EINTR as WaitUnlessSignalled
  // says, or with the system's errno. The place is given up when the queue
  // is dropped.
  int WaitForTurn(std::chrono::steady_clock::time_point deadline,
                  std::chrono::steady_clock::duration patience, bool terminations_end_it);

 private:
  explicit LockQueue(File file) : file_(std::move(file)) {}
  File file_;
};

}  // namespace vella::host

#endif  // VELLA_HOST_LOCK_QUEUE_H_
