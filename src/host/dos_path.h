// DOS file names on this host. The record holds names typed for a DOS board
// (C:\WC30\DISP\HELLO1.BBS); here "\" and "/" both separate directories, a
// drive "X:" stands for the directory the board's VELLAMORINTH_DRIVE_X names, and each
// component is found whatever its letter case, as files copied from a DOS
// disk keep theirs.
#ifndef VELLA_HOST_DOS_PATH_H_
#define VELLA_HOST_DOS_PATH_H_

#include <string>
#include <string_view>

#include "host/place.h"

namespace vella::host {

// The environment variable that maps `drive` (a letter, either case).
std::string DriveVariable(char drive);

// False when `dos_name` begins with a drive that has no mapping.
bool DriveIsMapped(std::string_view dos_name);

// The host path that `dos_name` stands for. With a drive, the rest is taken
// from the drive's directory ("C:X" as "C:\X"), and "." and ".." are resolved
// within it: a name never leads out of its drive. Without one it is relative
// to the working directory, or absolute when it starts with a separator.
// Each component that does not exist as typed is matched case-insensitively
// among its directory's entries (exact match first, then the first in byte
// order); one that matches nothing stays as typed, so a new file is created
// under the typed name in its resolved directory.
// Fails (general kind) on a drive with no mapping, on ".." above a drive's
// directory and on a name holding a NUL byte, which names no host file.
std::string HostPath(std::string_view dos_name);
// The same name as a place: with a drive, the path inside the drive's
// directory, which the file operations never leave (a link that points out
// of it is refused too); without one, the path as HostPath gives it.
Place HostPlace(std::string_view dos_name);

}  // namespace vella::host

#endif  // VELLA_HOST_DOS_PATH_H_
