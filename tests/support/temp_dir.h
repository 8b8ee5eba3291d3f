// A fresh directory for a test's real files, removed with everything in it
// when the test ends.
#ifndef VELLA_TESTS_SUPPORT_TEMP_DIR_H_
#define VELLA_TESTS_SUPPORT_TEMP_DIR_H_

#include <string>
#include <string_view>

namespace vella::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // `relative` inside the directory.
  std::string operator/(std::string_view relative) const;

  // Creates the file (and the directories before it) holding `bytes`.
  void Write(std::string_view relative, std::string_view bytes) const;
  void MakeDirectory(std::string_view relative) const;
  bool Exists(std::string_view relative) const;
  // The whole file; fails the test when it cannot be read.
  std::string Read(std::string_view relative) const;

 private:
  std::string path_;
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

}  // namespace vella::testing

#endif  // VELLA_TESTS_SUPPORT_TEMP_DIR_H_
