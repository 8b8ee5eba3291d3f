#include "screen/display_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace vella {
namespace {

using T = DisplayToken;

TEST(DisplayCodesTest, TheAtAndAtXFormsSpellEachToken) {
  const DisplayTokens tokens = {
      T::Clear(),      T::Colour(0x1C), T::Text("Hi"), T::LineEnd(), T::SysopText("@0e@a\x1b"),
      T::Colour(0x0A), T::Pause(),      T::LineEnd()};
  EXPECT_EQ(AtCodeForm(tokens), "@CLS@@1C@Hi\r\n@0e@a\x1b@0A@@PAUSE@\r\n");
  EXPECT_EQ(AtXCodeForm(tokens), "@CLS@@X1CHi\r\n@0e@a\x1b@X0A\r\n");
}

TEST(DisplayCodesTest, TheSysopsAtCodesActAsABoardReadsThem) {
  struct Case {
    std::string text;
    DisplayTokens acted;
  };
  const Case cases[] = {
      {"@0e@a@PAUSE@", {T::Colour(0x0E), T::Text("a"), T::Pause()}},
      {"x@cls@y", {T::Text("x"), T::Clear(), T::Text("y")}},
      {"@USER@ @1@ a@b @0G@", {T::Text("@USER@ @1@ a@b @0G@")}},
      {"@@1F@@", {T::Text("@"), T::Colour(0x1F), T::Text("@")}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DisplayTokens acted = AtCodesActed({T::Text("@0E@"), T::SysopText(c.text)});
    DisplayTokens expected = {T::Text("@0E@")};  // the program's own text stays text
    expected.insert(expected.end(), c.acted.begin(), c.acted.end());
    EXPECT_EQ(acted, expected);
  }
}

}  // namespace
}  // namespace vella
