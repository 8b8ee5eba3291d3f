// Real files for tests: a fresh directory per test, removed afterwards with
// everything in it, with files made unwritable the way root cannot override
// (the immutable flag).
#ifndef VELLA_TESTS_SUPPORT_TEMP_DIR_H_
#define VELLA_TESTS_SUPPORT_TEMP_DIR_H_

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/board.h"

namespace vella::testing {

class TempDir {
 public:
  TempDir();
  // Clears every immutable flag it set (even after a failed test) and removes
  // the directory.
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // `relative` inside the directory.
  std::filesystem::path operator/(std::string_view relative) const;

  // Creates the file (and the directories before it) holding `bytes`.
  void Write(std::string_view relative, std::string_view bytes) const;
  void MakeDirectory(std::string_view relative) const;
  bool Exists(std::string_view relative) const;
  // The whole file; fails the test when it cannot be read.
  std::string Read(std::string_view relative) const;
  // The names directly in the directory, sorted.
  std::vector<std::string> Names() const;
  // Every file and directory inside, as relative paths in byte order.
  std::set<std::string> List() const;
  // Sets the immutable flag (chattr +i): not even root may write the file.
  // Fails the test when the file system has no such flag.
  void MakeImmutable(std::string_view relative);
  // Clears the flag again: the file or directory is as it was.
  void MakeMutable(std::string_view relative);

 private:
  std::string path_;
  std::vector<std::filesystem::path> immutable_;
};

// Changes the working directory for the lifetime of the scope.
class ScopedChdir {
 public:
  explicit ScopedChdir(const std::filesystem::path& path);
  ~ScopedChdir();
  ScopedChdir(const ScopedChdir&) = delete;
  ScopedChdir& operator=(const ScopedChdir&) = delete;

 private:
  std::filesystem::path previous_;
};

// Sets an environment variable for the scope's lifetime, restoring the old
// value (or its absence) afterwards.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const char* value);  // value null: unset
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_value_ = false;
  std::string old_value_;
};

// The board's settings that NAME=value `entries` give, in force for the
// scope's lifetime, as a program's start puts them (no settings file).
class ScopedBoardSettings {
 public:
  explicit ScopedBoardSettings(const std::vector<std::string>& entries);
  ~ScopedBoardSettings();
  ScopedBoardSettings(const ScopedBoardSettings&) = delete;
  ScopedBoardSettings& operator=(const ScopedBoardSettings&) = delete;

 private:
  host::BoardSettings previous_;
};

// A write lock on bytes of a file, held as another process would hold it.
// Locks are the process's: opening and closing the file anywhere else in it
// lets go of this one too.
class HeldLock {
 public:
  // A write lock, or with `shared` a read lock, as a reader holds.
  HeldLock(const std::filesystem::path& file, off_t start, off_t length, bool shared = false);
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  // Writes `bytes` at `offset` of the file while holding the lock, as a run
  // would (through the lock's own descriptor, so it stays held).
  void Write(off_t offset, std::string_view bytes);
  void Release();

 private:
  int fd_ = -1;
};

// A full disk for this process: for the scope's lifetime no file may grow
// past `bytes` (a write beyond fails with EFBIG, and SIGXFSZ is ignored).
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  struct sigaction previous_action_ {};
};

}  // namespace vella::testing

#endif  // VELLA_TESTS_SUPPORT_TEMP_DIR_H_
