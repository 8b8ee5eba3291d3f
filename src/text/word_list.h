// Lists in the messages' words: "a, b and c".
#ifndef VELLA_TEXT_WORD_LIST_H_
#define VELLA_TEXT_WORD_LIST_H_

#include <span>
#include <string>
#include <string_view>

namespace vella {

// `items` a ", " apart, the last after `last`.
template <typename Item>
std::string WordList(std::span<const Item> items, std::string_view last = " and ") {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? last : ", ";
    out += std::string_view(items[i]);
  }
  return out;
}

}  // namespace vella

#endif  // VELLA_TEXT_WORD_LIST_H_
