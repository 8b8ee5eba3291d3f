// Letter case as DOS knows it: only a to z and A to Z have a case; every
// other byte, code page 437's accented letters included, is left as it is.
#ifndef VELLA_HOST_LETTER_CASE_H_
#define VELLA_HOST_LETTER_CASE_H_

#include <string>
#include <string_view>

namespace vella::host {

constexpr char UpperAtoZ(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string UpperAtoZ(std::string text) {
  for (char& c : text) c = UpperAtoZ(c);
  return text;
}

constexpr char LowerAtoZ(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string LowerAtoZ(std::string text) {
  for (char& c : text) c = LowerAtoZ(c);
  return text;
}

// One of a to z or A to Z.
constexpr bool IsLetterAtoZ(char c) { return UpperAtoZ(c) >= 'A' && UpperAtoZ(c) <= 'Z'; }

// True when a and b differ only in the case of the letters a to z.
constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAtoZ(a[i]) != UpperAtoZ(b[i])) return false;
  }
  return true;
}

}  // namespace vella::host

#endif  // VELLA_HOST_LETTER_CASE_H_
