// Blanks around a text, as fixed-width fields pad it and replies are typed:
// only the blank itself goes; a tab or a NUL byte is part of the text.
#ifndef VELLA_TEXT_BLANKS_H_
#define VELLA_TEXT_BLANKS_H_

#include <string_view>

namespace vella {

constexpr std::string_view TrimTrailingBlanks(std::string_view text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);  // npos + 1: all blanks go
}

constexpr std::string_view TrimBlanks(std::string_view text) {
  text = TrimTrailingBlanks(text);
  return text.empty() ? text : text.substr(text.find_first_not_of(' '));
}

}  // namespace vella

#endif  // VELLA_TEXT_BLANKS_H_
