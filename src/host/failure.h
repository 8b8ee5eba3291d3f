// The one way any operation of the program fails: the failure travels to the
// error report at the top of the run, which tells its two kinds apart, and
// carries its cause for the log and the companion's messages: what failed,
// where, and why, in the system's words when the system refused.
#ifndef VELLA_HOST_FAILURE_H_
#define VELLA_HOST_FAILURE_H_

#include <exception>
#include <string>
#include <string_view>

namespace vella {

enum class FailureKind {
  kFileNotFound,  // a file an operation needs is not there (never a missing directory)
  kOther,
};

class Failure : public std::exception {
 public:
  Failure(FailureKind kind, std::string description)
      : kind_(kind), description_(std::move(description)) {}
  FailureKind kind() const { return kind_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  FailureKind kind_;
  std::string description_;
};

[[noreturn]] inline void Fail(std::string description, FailureKind kind = FailureKind::kOther) {
  throw Failure(kind, std::move(description));
}

// "<what> <path>: <why>", the path made absolute (a run's working directory
// is not in its log): "cannot open the record /srv/bbs/VELLA-M.dat:
// Permission denied". Why is the system's message for `error` (errno), or
// `reason` where the system had none.
[[noreturn]] void FailAt(std::string_view what, std::string_view path, int error,
                         FailureKind kind = FailureKind::kOther);
[[noreturn]] void FailAt(std::string_view what, std::string_view path, std::string_view reason,
                         FailureKind kind = FailureKind::kOther);

}  // namespace vella

#endif  // VELLA_HOST_FAILURE_H_
