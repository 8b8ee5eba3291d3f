#include "host/temporary_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <utility>

namespace vella::host {

TemporaryFile::TemporaryFile(std::string pattern)
    : directory_(AT_FDCWD), name_(std::move(pattern)) {
  int fd = mkostemp(name_.data(), O_CLOEXEC);
  error_ = fd < 0 ? errno : 0;
  file_ = fd < 0 ? File() : File(fd, name_);
  owned_ = fd >= 0;
}

TemporaryFile::TemporaryFile(int directory, std::string name, mode_t mode, std::string path)
    : directory_(directory), name_(std::move(name)) {
  int fd =
      openat(directory_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  error_ = fd < 0 ? errno : 0;
  file_ = fd < 0 ? File() : File(fd, std::move(path));
  owned_ = fd >= 0;
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : directory_(other.directory_),
      file_(std::move(other.file_)),
      name_(std::move(other.name_)),
      error_(other.error_),
      owned_(std::exchange(other.owned_, false)) {}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  if (this != &other) {
    Remove();
    directory_ = other.directory_;
    file_ = std::move(other.file_);
    name_ = std::move(other.name_);
    error_ = other.error_;
    owned_ = std::exchange(other.owned_, false);
  }
  return *this;
}

void TemporaryFile::Remove() {
  file_.Close();
  // Only a name this object made: the name is never another's file.
  if (owned_) unlinkat(directory_, name_.c_str(), 0);
  owned_ = false;
}

}  // namespace vella::host
