#include "support/wait.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace vella::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::string ProcSyscall(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string line;
  std::getline(in, line);
  return line.empty() ? "(no such process)" : line;
}

}  // namespace

std::optional<BlockedCall> BlockedIn(pid_t pid) {
  // "running", or the number and six arguments, in hex, then sp and pc.
  std::istringstream in(ProcSyscall(pid));
  BlockedCall call;
  if (!(in >> call.number)) return std::nullopt;
  if (call.number < 0) return std::nullopt;
  for (unsigned long& arg : call.args) {
    if (!(in >> std::hex >> arg)) return std::nullopt;
  }
  return call;
}

bool WaitingForLock(const BlockedCall& call) {
  return call.number == SYS_fcntl && (call.args[1] == F_SETLKW || call.args[1] == F_OFD_SETLKW);
}

bool WaitingForFileLock(const BlockedCall& call) {
  return call.number == SYS_flock && (call.args[1] & LOCK_NB) == 0;
}

bool WaitingForInput(const BlockedCall& call) {
  switch (call.number) {
    case SYS_read:
    case SYS_readv:
    case SYS_pread64:
    case SYS_poll:
    case SYS_ppoll:
    case SYS_select:
    case SYS_pselect6:
    case SYS_epoll_wait:
    case SYS_epoll_pwait:
      return true;
    default:
      return false;
  }
}

bool WaitingToWrite(const BlockedCall& call) {
  return call.number == SYS_write || call.number == SYS_writev || call.number == SYS_pwrite64;
}

::testing::AssertionResult WaitUntil(const std::function<bool()>& condition,
                                     const std::string& what,
                                     const std::function<std::string()>& seen,
                                     const std::function<void()>& meanwhile,
                                     std::chrono::milliseconds timeout) {
  for (auto deadline = Clock::now() + timeout;;) {
    if (condition()) return ::testing::AssertionSuccess();
    if (Clock::now() >= deadline) break;
    if (meanwhile) {
      meanwhile();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  auto failure = ::testing::AssertionFailure()
                 << "gave up after " << timeout.count() << " ms waiting for " << what;
  if (seen) failure << "; last seen: " << seen();
  return failure;
}

::testing::AssertionResult WaitUntilBlocked(pid_t pid, const CallTest& test,
                                            const std::string& what,
                                            std::chrono::milliseconds timeout) {
  return WaitUntil(
      [&] {
        std::optional<BlockedCall> call = BlockedIn(pid);
        return call && test(*call);
      },
      "process " + std::to_string(pid) + " to be " + what,
      [&] { return "/proc/" + std::to_string(pid) + "/syscall: " + ProcSyscall(pid); }, {},
      timeout);
}

::testing::AssertionResult WaitForCursor(PtySession& session, int row, int column,
                                         std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return session.CursorRow() == row && session.CursorColumn() == column; },
                   "the cursor at " + std::to_string(row) + "," + std::to_string(column),
                   [&] {
                     return "cursor at " + std::to_string(session.CursorRow()) + "," +
                            std::to_string(session.CursorColumn());
                   },
                   [&] { session.Pump(std::chrono::milliseconds(10)); }, timeout);
}

::testing::AssertionResult WaitUntilBlocked(PtySession& session, const CallTest& test,
                                            const std::string& what,
                                            std::chrono::milliseconds timeout) {
  const pid_t pid = session.pid();
  return WaitUntil(
      [&] {
        std::optional<BlockedCall> call = BlockedIn(pid);
        return call && test(*call);
      },
      "the program (" + std::to_string(pid) + ") to be " + what,
      [&] { return "/proc/" + std::to_string(pid) + "/syscall: " + ProcSyscall(pid); },
      [&] { session.Pump(std::chrono::milliseconds(2)); }, timeout);
}

::testing::AssertionResult WaitForRawMode(PtySession& session, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return (session.Mode().c_lflag & ICANON) == 0; },
                   "the program to read the terminal key by key", {},
                   [&] { session.Pump(std::chrono::milliseconds(2)); }, timeout);
}

std::optional<pid_t> LockHolder(const std::filesystem::path& file, off_t start, off_t length) {
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  int result = fcntl(fd, F_GETLK, &lock);
  close(fd);
  if (result != 0 || lock.l_type == F_UNLCK) return std::nullopt;
  return lock.l_pid;
}

::testing::AssertionResult WaitForLockHolder(const std::filesystem::path& file, off_t start,
                                             off_t length, pid_t pid,
                                             std::chrono::milliseconds timeout) {
  return WaitUntil(
      [&] {
        std::optional<pid_t> holder = LockHolder(file, start, length);
        return holder && (pid == 0 || *holder == pid);
      },
      (pid == 0 ? std::string("a lock") : "process " + std::to_string(pid) + "'s lock") + " on " +
          file.string(),
      [&] {
        std::optional<pid_t> holder = LockHolder(file, start, length);
        return holder ? "held by process " + std::to_string(*holder) : std::string("no lock");
      },
      {}, timeout);
}

::testing::AssertionResult WaitForFile(const std::filesystem::path& path,
                                       std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return std::filesystem::exists(path); }, path.string() + " to appear", {},
                   {}, timeout);
}

}  // namespace vella::testing
