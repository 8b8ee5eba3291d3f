// Letter case as DOS knows it: only a to z and A to Z have a case; every
// other byte, code page 437's accented letters included, is left as it is.
#ifndef VELLA_HOST_LETTER_CASE_H_
#define VELLA_HOST_LETTER_CASE_H_

#include <string>

namespace vella::host {

constexpr char UpperAtoZ(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string UpperAtoZ(std::string text) {
  for (char& c : text) c = UpperAtoZ(c);
  return text;
}

}  // namespace vella::host

#endif  // VELLA_HOST_LETTER_CASE_H_
