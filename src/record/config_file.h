// The configuration file "VELLA-M.dat" in the working directory, holding the
// record as its first 496 bytes. Bytes beyond the record are never touched.
#ifndef VELLA_RECORD_CONFIG_FILE_H_
#define VELLA_RECORD_CONFIG_FILE_H_

#include "host/file.h"

namespace vella {

inline constexpr char kConfigFileName[] = "VELLA-M.dat";

// Opens the file for reading and writing, creating it empty when it is not
// there; it may be reached through a link but must be a regular file. A file
// copied from a DOS disk under another letter case is the same file. Record 1
// stays locked against other runs until the file is closed; while another run
// holds it this waits, within the lock limit, and a termination signal ends
// the wait (and the run) with nothing read.
void OpenConfigFile();
// Record 1 into Config; what a short file lacks reads as zero bytes.
void ReadConfigRecord();
// Config as record 1; the file grows to 496 bytes when it was shorter.
void WriteConfigRecord();
// Config's call count into record 1 as last read, the rest of it as it was:
// a counted call changes nothing else. Grows a short file as above.
void WriteCallCount();
// Puts what was written on disk and lets go of record 1. Closes the file,
// unless it holds the display file's lock, which closing would let go too.
void CloseConfigFile();
// The display file's writer and its removal take turns through a lock on the
// byte after the record. The writer takes it while record 1 is still locked,
// so the run that counts next finds it taken; the removal takes it once the
// record is let go (opening the file again), so it waits for a writer still
// in its pause without holding up the calls that only count. A termination
// signal does not end this wait: the count is saved and the display file must
// follow it. Held until the end of the run.
void LockDisplayFile();
// Closes whatever is still open, without waiting for the disk: the end of
// every run, however it ends.
void CloseAllFiles();

// Locks record 1 of `file` until the file is closed: for writing, or
// `shared` among readers. Waits while another holds it. A file system
// without locks is used without.
void LockRecord(const host::File& file, bool shared = false);

}  // namespace vella

#endif  // VELLA_RECORD_CONFIG_FILE_H_
