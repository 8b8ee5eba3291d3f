// Byte-range locks that a run waits for within the board's limit.
#ifndef VELLA_HOST_RANGE_LOCK_H_
#define VELLA_HOST_RANGE_LOCK_H_

#include <sys/types.h>

#include <string_view>

#include "host/file.h"

namespace vella::host {

enum class TerminationDuringLock {
  kEndsTheWait,  // Terminated is thrown, at once
  kWaitGoesOn,   // work already begun must be finished first
};

enum class LockType {
  kWrite,   // this process alone
  kShared,  // among readers; no writer meanwhile
};

// Takes a lock on `length` bytes of `file` from `start` (a range past the
// end of the file changes no byte of it), waiting at most the board's lock
// limit (where other machines share the file, after this machine's runs
// a few at a time: lock_queue.h): longer is a failure naming `what` and the file's
// path, and so is a lock the system refuses (ENOLCK). Locks are the process's: closing any
// descriptor of the file lets go of all.
void LockRange(const File& file, off_t start, off_t length, TerminationDuringLock termination,
               std::string_view what, LockType type = LockType::kWrite);

}  // namespace vella::host

#endif  // VELLA_HOST_RANGE_LOCK_H_
