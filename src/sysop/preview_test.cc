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

}  // namespace
}  // namespace vella::sysop
