#include "host/failure.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>

namespace vella {

void FailAt(std::string_view what, std::string_view path, int error, FailureKind kind) {
  FailAt(what, path, std::strerror(error), kind);
}

void FailAt(std::string_view what, std::string_view path, std::string_view reason,
            FailureKind kind) {
  std::string description(what);
  description += ' ';
  char here[PATH_MAX];
  if (path.starts_with("./")) path.remove_prefix(2);
  if (path == ".") path = {};
  if (!path.starts_with('/') && getcwd(here, sizeof here) != nullptr) {
    description += here;
    if (!path.empty() && description.back() != '/') description += '/';
  }
  description += path;
  description += ": ";
  description += reason;
  Fail(std::move(description), kind);
}

}  // namespace vella
