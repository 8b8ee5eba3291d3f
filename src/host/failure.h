// The one way any operation of the program fails: the failure travels to the
// error report at the top of the run, which tells its two kinds apart, and
// carries its cause for the log and the companion's messages: what failed,
// where, and why, in the system's words when the system refused.
#ifndef VELLA_HOST_FAILURE_H_
#define VELLA_HOST_FAILURE_H_

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace vella {

enum class FailureKind {
  kFileNotFound,  // a file an operation needs is not there (never a missing directory)
  kOther,
};

class Failure : public std::exception {
 public:
  // A failure told in words only, with no path or errno of its own.
  Failure(FailureKind kind, std::string description)
      : kind_(kind), description_(std::move(description)), problem_size_(description_.size()) {}
  // A failure in words with what would mend it: "<problem>; <advice>".
  Failure(FailureKind kind, std::string_view problem, std::string advice)
      : kind_(kind),
        advice_(std::move(advice)),
        description_(std::string(problem) + "; " + advice_),
        problem_size_(problem.size()) {}
  // "<operation> <path>: <reason>" (see FailAt); `error` is the errno the
  // reason is the system's message for, 0 where the reason is our own.
  Failure(FailureKind kind, std::string operation, std::string path, int error, std::string reason);
  FailureKind kind() const { return kind_; }
  const char* what() const noexcept override { return description_.c_str(); }
  // What was tried ("cannot open the record"); empty for a failure in words.
  const std::string& operation() const { return operation_; }
  // The path as the message names it: absolute.
  const std::string& path() const { return path_; }
  // The system's reason (errno), or 0 when the system gave none.
  int error() const { return error_; }
  // Why, in the system's words or ours: what follows the path's ": ".
  const std::string& reason() const { return reason_; }
  // What is wrong, without the advice; all of what() where there is none.
  std::string_view problem() const {
    return std::string_view(description_).substr(0, problem_size_);
  }
  // What would mend it; empty where the failure gives none.
  const std::string& advice() const { return advice_; }

 private:
  FailureKind kind_;
  std::string operation_;
  std::string path_;
  int error_ = 0;
  std::string reason_;
  std::string advice_;
  std::string description_;
  size_t problem_size_ = 0;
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
