/*
 * Pins down what counts as padding: TrimBlanks and TrimTrailingBlanks remove spaces alone, while
 * FieldText also drops trailing NULs and tells a field of NULs from a blank one.
 */
#include "text/blanks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace vella {
namespace {

using namespace std::string_view_literals;

TEST(BlanksTest, TrimsBlanksOnlyNeverTabsOrNuls) {
  struct Case {
    std::string_view text, trimmed, trailing_trimmed;
  };
  // The sv suffix keeps the NULs inside a literal; without it the text would end at the first one.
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

TEST(BlanksTest, FieldTextDropsPaddingAndKnowsAFieldNeverSet) {
  struct Case {
    std::string_view field;
    std::optional<std::string_view> text;
  };
  const Case kCases[] = {
      {"\0\0\0\0"sv, std::nullopt},
      {"    ", ""},
      {"My BBS  \0\0"sv, "My BBS"},
      {" A\0B \0 "sv, " A\0B"sv},  // a NUL inside stays
  };
  for (const Case& c : kCases) {
    // PrintToString escapes the NULs, so the trace shows the whole field.
    SCOPED_TRACE(::testing::PrintToString(std::string(c.field)));
    EXPECT_EQ(FieldText(c.field), c.text);
  }
}

}  // namespace
}  // namespace vella
