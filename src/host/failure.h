// The one way any operation of the program fails: the failure travels to the
// error report at the top of the run, which tells its two kinds apart.
#ifndef VELLA_HOST_FAILURE_H_
#define VELLA_HOST_FAILURE_H_

#include <exception>
#include <string>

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

}  // namespace vella

#endif  // VELLA_HOST_FAILURE_H_
