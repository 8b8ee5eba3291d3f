#include "text/blanks.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vella {
namespace {

using namespace std::string_view_literals;

TEST(BlanksTest, TrimsBlanksOnlyNeverTabsOrNuls) {
  struct Case {
    std::string_view text, trimmed, trailing_trimmed;
  };
  const Case kCases[] = {
      {"", "", ""},
      {"   ", "", ""},
      {"  A B  ", "A B", "  A B"},
      {"\tA\t", "\tA\t", "\tA\t"},
      {" \0A\0 "sv, "\0A\0"sv, " \0A\0"sv},
      {"A", "A", "A"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("\"" + std::string(c.text) + "\"");
    EXPECT_EQ(TrimBlanks(c.text), c.trimmed);
    EXPECT_EQ(TrimTrailingBlanks(c.text), c.trailing_trimmed);
  }
}

}  // namespace
}  // namespace vella
