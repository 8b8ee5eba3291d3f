#include "sysop/preview.h"

#include <gtest/gtest.h>

#include <string>

#include "support/console_fixture.h"

namespace vella::sysop {
namespace {

using T = DisplayToken;

class PreviewTest : public ConsoleTest {};

TEST_F(PreviewTest, TokensAreDrawnWithTheConsolesOwnOperations) {
  DrawDisplayTokens({T::Colour(0x1C), T::Clear(), T::Colour(0xCE), T::Text("Hi"), T::LineEnd(),
                     T::SysopText("\x1b[2J"), T::Pause()});
  // The clear takes the colours in effect; a bright background is dropped.
  EXPECT_EQ(state().At(25, 80), (Cell{' ', 0x1C}));
  EXPECT_EQ(state().At(1, 1), (Cell{'H', 0x4E}));
  EXPECT_EQ(RowText(2, 1, 5), "\x1b[2J ");
  EXPECT_EQ(state().row, 2);
  EXPECT_EQ(state().column, 5);
}

TEST_F(PreviewTest, TextForAPipeShowsEveryByteAsItsGlyph) {
  EXPECT_EQ(PreviewText({T::Clear(), T::Colour(0x1C), T::Text("Hi\xB0"), T::LineEnd(),
                         T::SysopText("\x1b\x07\r"), T::Pause(), T::LineEnd()}),
            "Hi\xE2\x96\x91\n\xE2\x86\x90\xE2\x80\xA2\xE2\x99\xAA\n");
}

// A picture's cells: the console's, so '@' and every other byte is drawn
// as the preview shows it.
TEST(ScreenMemoryTest, IsTheCellsDownToTheLastRowReached) {
  std::string two_rows = ScreenMemory(
      {T::Clear(), T::Colour(0x1E), T::Text("@a"), T::LineEnd(), T::Text(std::string(80, 'b'))});
  ASSERT_EQ(two_rows.size(), 2u * 160);
  EXPECT_EQ(two_rows.substr(0, 6),
            "@\x1e"
            "a\x1e \x07");
  EXPECT_EQ(two_rows.substr(318), "b\x1e");
  EXPECT_EQ(ScreenMemory({T::Text("x"), T::LineEnd()}).size(), 160u);
  EXPECT_EQ(ScreenMemory({}).size(), 160u);
}

}  // namespace
}  // namespace vella::sysop
