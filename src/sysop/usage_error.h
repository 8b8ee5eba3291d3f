// A command line the companion cannot carry out as given: exit status 2.
#ifndef VELLA_SYSOP_USAGE_ERROR_H_
#define VELLA_SYSOP_USAGE_ERROR_H_

#include <stdexcept>
#include <string>

namespace vella::sysop {

struct UsageError : std::runtime_error {
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_USAGE_ERROR_H_
