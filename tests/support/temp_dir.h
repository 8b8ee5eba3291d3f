// Real files for tests: a fresh directory per test, removed afterwards, with
// files made unwritable the way root cannot override (the immutable flag).
#ifndef VELLA_TESTS_SUPPORT_TEMP_DIR_H_
#define VELLA_TESTS_SUPPORT_TEMP_DIR_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vella::testing {

class TempDir {
 public:
  TempDir();
  // Clears every immutable flag it set (even after a failed test) and removes
  // the directory.
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;
  // The names in the directory, sorted.
  std::vector<std::string> Names() const;
  // Sets the immutable flag (chattr +i): not even root may write the file.
  // Fails the test when the file system has no such flag.
  void MakeImmutable(std::string_view name);

 private:
  std::filesystem::path path_;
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

}  // namespace vella::testing

#endif  // VELLA_TESTS_SUPPORT_TEMP_DIR_H_
