#include "host/coherence.h"

#include <fcntl.h>

namespace vella::host {

void ForgetCachedData(int fd, off_t start, off_t length) {
  // Pages being written are kept, but a run's own writes are synced before
  // its lock is let go, so none are left of the last holder's. Advice that
  // is refused leaves nothing better to do: the read goes on.
  [[maybe_unused]] int refused = posix_fadvise(fd, start, length, POSIX_FADV_DONTNEED);
}

}  // namespace vella::host
