/*
 * Runs a table of settings texts through the one-line edit and compares the whole result.
 */
#include "sysop/board_file.h"

#include <gtest/gtest.h>

namespace vella::sysop {
namespace {

TEST(BoardFileTest, OneLineIsSetAndEveryOtherKept) {
  struct Case {
    const char* text;
    const char* after;
  };
  // In the third case " F =at" is matched despite its blanks and replaced in place, and the later
  // F=plain is dropped.
  const Case cases[] = {
      {"", "F=ansi\n"},
      {"# mine\nD=1", "# mine\nD=1\nF=ansi\n"},
      {"D=1\n F =at\nE=2\nF=plain\n", "D=1\nF=ansi\nE=2\n"},
      {"#F=at\nFF=at\n", "#F=at\nFF=at\nF=ansi\n"},
      {"\tF\t= at\r\n # F=at\n", "F=ansi\n # F=at\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WithBoardSetting(c.text, "F", "ansi"), c.after);
  }
}

}  // namespace
}  // namespace vella::sysop
