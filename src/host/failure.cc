#include "host/failure.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>

namespace vella {

namespace {

// `path` made absolute: a run's working directory is not in its log.
std::string Absolute(std::string_view path) {
  std::string absolute;
  char here[PATH_MAX];
  if (path.starts_with("./")) path.remove_prefix(2);
  if (path == ".") path = {};
  if (!path.starts_with('/') && getcwd(here, sizeof here) != nullptr) {
    absolute = here;
    if (!path.empty() && absolute.back() != '/') absolute += '/';
  }
  absolute += path;
  return absolute;
}

}  // namespace

Failure::Failure(FailureKind kind, std::string operation, std::string path, int error,
                 std::string reason)
    : kind_(kind),
      operation_(std::move(operation)),
      path_(std::move(path)),
      error_(error),
      reason_(std::move(reason)),
      description_(operation_ + " " + path_ + ": " + reason_),
      problem_size_(description_.size()) {}

void FailAt(std::string_view what, std::string_view path, int error, FailureKind kind) {
  throw Failure(kind, std::string(what), Absolute(path), error, std::strerror(error));
}

void FailAt(std::string_view what, std::string_view path, std::string_view reason,
            FailureKind kind) {
  throw Failure(kind, std::string(what), Absolute(path), 0, std::string(reason));
}

}  // namespace vella
