// FixedText: the record's text fields, and the fields the prompts fill.
#ifndef VELLA_RECORD_FIXED_TEXT_H_
#define VELLA_RECORD_FIXED_TEXT_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vella {

// `text` into a field of fixed width: padded with blanks, or cut.
inline void AssignFixed(std::span<char> field, std::string_view text) {
  size_t n = std::min(text.size(), field.size());
  std::copy_n(text.begin(), n, field.begin());
  std::fill(field.begin() + n, field.end(), ' ');
}

// A text of exactly N 8-bit characters. A shorter text assigned to it is
// padded with blanks, a longer one cut. Until assigned, it holds zero bytes.
template <size_t N>
class FixedText {
 public:
  constexpr FixedText() : bytes_{} {}
  FixedText(std::string_view text) { *this = text; }
  FixedText& operator=(std::string_view text) {
    AssignFixed(bytes_, text);
    return *this;
  }

  // All N characters, trailing blanks and NULs included.
  std::string Text() const { return std::string(bytes_.begin(), bytes_.end()); }
  constexpr std::array<char, N>& bytes() { return bytes_; }
  constexpr const std::array<char, N>& bytes() const { return bytes_; }
  bool operator==(const FixedText&) const = default;

 private:
  std::array<char, N> bytes_;
};

}  // namespace vella

#endif  // VELLA_RECORD_FIXED_TEXT_H_
