// What a run reads of a file that other machines share must be what the
// last holder of its lock wrote there, not what this machine kept of it: a
// FUSE client such as ceph-fuse, or mfsmount in its default cache mode, may
// keep the file's pages in this machine's cache across opens, and nothing
// tells it that another machine wrote them meanwhile.
#ifndef VELLA_HOST_COHERENCE_H_
#define VELLA_HOST_COHERENCE_H_

#include <sys/types.h>

namespace vella::host {

// Once a lock on `length` bytes from `start` of the file open at `fd` is
// held: this machine's cached pages of them are dropped, so that the next
// read asks the file system's client, and through it the server.
void ForgetCachedData(int fd, off_t start, off_t length);

}  // namespace vella::host

#endif  // VELLA_HOST_COHERENCE_H_
