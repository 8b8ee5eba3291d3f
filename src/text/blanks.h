// Blanks around a text, as fixed-width fields pad it and replies are typed:
// only the blank itself goes; a tab or a NUL byte is part of the text (but
// for FieldText, which shows a field).
#ifndef VELLA_TEXT_BLANKS_H_
#define VELLA_TEXT_BLANKS_H_

#include <optional>
#include <string_view>

namespace vella {

constexpr std::string_view TrimTrailingBlanks(std::string_view text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);  // npos + 1: all blanks go
}

constexpr std::string_view TrimBlanks(std::string_view text) {
  text = TrimTrailingBlanks(text);
  return text.empty() ? text : text.substr(text.find_first_not_of(' '));
}

// Spaces and tabs around a name, as a board's drop file or a list of names
// in a setting pads it.
constexpr std::string_view TrimBlanksAndTabs(std::string_view text) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// A fixed-width field's text as the companion gives it: the trailing blanks
// and NULs that pad it go; none for a field of NUL bytes alone, which was
// never set (a fresh or short record).
constexpr std::optional<std::string_view> FieldText(std::string_view field) {
  if (field.find_first_not_of('\0') == std::string_view::npos && !field.empty())
    return std::nullopt;
  return field.substr(0, field.find_last_not_of(std::string_view(" \0", 2)) + 1);
}

}  // namespace vella

#endif  // VELLA_TEXT_BLANKS_H_
