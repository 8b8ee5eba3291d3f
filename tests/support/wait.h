// Waiting on what another process is doing, never on the clock: the system
// call it is blocked in, the holder of a lock, a file appearing. Each wait
// has a bound (kPatience) and, when it runs out, fails with what it waited
// for and what it saw last.
#ifndef VELLA_TESTS_SUPPORT_WAIT_H_
#define VELLA_TESTS_SUPPORT_WAIT_H_

#include <gtest/gtest.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "support/pty_session.h"

namespace vella::testing {

// What /proc/PID/syscall says of a process: the call it is blocked in and its
// arguments, or nothing while it runs (or is gone).
struct BlockedCall {
  long number = -1;
  std::array<unsigned long, 6> args{};
};
std::optional<BlockedCall> BlockedIn(pid_t pid);

// A test of the call a process is blocked in.
using CallTest = std::function<bool(const BlockedCall&)>;
// Blocked in the kernel's own wait for a record lock (fcntl F_SETLKW).
bool WaitingForLock(const BlockedCall& call);
// Blocked in the wait for a whole file's lock (flock without LOCK_NB).
bool WaitingForFileLock(const BlockedCall& call);
// Blocked reading or waiting for input (read, poll, select and their kin).
bool WaitingForInput(const BlockedCall& call);
// Blocked in a write (a full pipe or terminal).
bool WaitingToWrite(const BlockedCall& call);

// Waits until `condition` holds, doing `meanwhile` between looks (by
// default a millisecond's pause); fails saying `what` and, from `seen`,
// what it saw last.
::testing::AssertionResult WaitUntil(const std::function<bool()>& condition,
                                     const std::string& what,
                                     const std::function<std::string()>& seen = {},
                                     const std::function<void()>& meanwhile = {},
                                     std::chrono::milliseconds timeout = kPatience);

// Waits until `pid` is blocked in a call `test` accepts.
::testing::AssertionResult WaitUntilBlocked(pid_t pid, const CallTest& test,
                                            const std::string& what,
                                            std::chrono::milliseconds timeout = kPatience);
// The same for the program of a session, whose output is read meanwhile.
::testing::AssertionResult WaitUntilBlocked(PtySession& session, const CallTest& test,
                                            const std::string& what,
                                            std::chrono::milliseconds timeout = kPatience);

// Waits until the session's program reads keys one by one, so that a key
// sent is not held back in a line the terminal is still assembling.
::testing::AssertionResult WaitForRawMode(PtySession& session,
                                          std::chrono::milliseconds timeout = kPatience);

// Waits until the session's terminal shows its cursor at row/column (from 1).
::testing::AssertionResult WaitForCursor(PtySession& session, int row, int column,
                                         std::chrono::milliseconds timeout = kPatience);

// The process that holds a lock on bytes [start, start + length) of `file`
// that a write lock would collide with, as F_GETLK tells it; nothing when
// the bytes are free.
std::optional<pid_t> LockHolder(const std::filesystem::path& file, off_t start, off_t length);
// Waits until `pid` (any process, when 0) holds such a lock.
::testing::AssertionResult WaitForLockHolder(const std::filesystem::path& file, off_t start,
                                             off_t length, pid_t pid = 0,
                                             std::chrono::milliseconds timeout = kPatience);

// Waits until `path` exists.
::testing::AssertionResult WaitForFile(const std::filesystem::path& path,
                                       std::chrono::milliseconds timeout = kPatience);

}  // namespace vella::testing

#endif  // VELLA_TESTS_SUPPORT_WAIT_H_
