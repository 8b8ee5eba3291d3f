// Drop files for tests: the lines a board writes, each empty but those given.
#ifndef VELLA_TESTS_SUPPORT_DROP_FILE_LINES_H_
#define VELLA_TESTS_SUPPORT_DROP_FILE_LINES_H_

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace vella::testing {

// `count` lines, line n (from 1) holding given[n] or nothing, each ended by `end`.
inline std::string DropFileLines(size_t count, const std::map<size_t, std::string>& given,
                                 std::string_view end = "\r\n") {
  std::string text;
  for (size_t line = 1; line <= count; ++line) {
    auto found = given.find(line);
    text += (found != given.end() ? found->second : "") + std::string(end);
  }
  return text;
}

}  // namespace vella::testing

#endif  // VELLA_TESTS_SUPPORT_DROP_FILE_LINES_H_
