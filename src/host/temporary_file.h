// A temporary file owned by an object: removed however the code that made it
// leaves (a return, a failure), unless it is kept.
#ifndef VELLA_HOST_TEMPORARY_FILE_H_
#define VELLA_HOST_TEMPORARY_FILE_H_

#include <sys/types.h>

#include <string>

#include "host/file.h"

namespace vella::host {

class TemporaryFile {
 public:
  TemporaryFile() = default;
  // A new file named from `pattern`, a path ending in "XXXXXX" as mkstemp
  // takes it (mode 0600). Not open when it cannot be made: error() says why.
  explicit TemporaryFile(std::string pattern);
  // The new file `name` in the open directory `directory` with `mode`, never
  // an existing one (O_EXCL, no link followed): error() is EEXIST when the
  // name is taken. `path` is what the file's failures name.
  TemporaryFile(int directory, std::string name, mode_t mode, std::string path);
  ~TemporaryFile() { Remove(); }
  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&& other) noexcept;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool is_open() const { return file_.is_open(); }
  File& file() { return file_; }
  // As made: the pattern filled in, or the name in its directory.
  const std::string& name() const { return name_; }
  // Why it could not be made (errno).
  int error() const { return error_; }
  // The file stays: renamed into place, or left for the user to see.
  void Keep() { owned_ = false; }
  // Closes and removes it now, not at the end of the scope.
  void Remove();

 private:

  int directory_ = -1;  // AT_FDCWD for a pattern's path
  File file_;
  std::string name_;
  int error_ = 0;
  bool owned_ = false;
};

}  // namespace vella::host

#endif  // VELLA_HOST_TEMPORARY_FILE_H_
