// One finding of `check`: how bad, what was found and what to do.
#ifndef VELLA_SYSOP_FINDING_H_
#define VELLA_SYSOP_FINDING_H_

#include <string>

namespace vella::sysop {

enum class Level { kOk, kWarning, kProblem };
struct Finding {
  Level level;
  std::string what;    // what was found
  std::string advice;  // what to do about it; empty when nothing
};

inline Finding Ok(std::string what) { return {Level::kOk, std::move(what), {}}; }
inline Finding Warning(std::string what, std::string advice = {}) {
  return {Level::kWarning, std::move(what), std::move(advice)};
}
inline Finding Problem(std::string what, std::string advice = {}) {
  return {Level::kProblem, std::move(what), std::move(advice)};
}

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_FINDING_H_
