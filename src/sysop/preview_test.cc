#include "sysop/preview.h"

#include <gtest/gtest.h>

#include <string>

namespace vella::sysop {
namespace {

TEST(PreviewTest, CodesBecomeColoursOrThePcboardForm) {
  struct Case {
    const char* file;
    const char* plain;
    const char* coloured;
    const char* pcboard;
  };
  const Case cases[] = {
      {"@CLS@@1C@Hi\r\n", "Hi\n", "\x1b[0m\x1b[H\x1b[2J\x1b[0;91;44mHi\x1b[0m\n",
       "@CLS@@X1CHi\r\n"},
      {"@0e@a@PAUSE@", "a", "\x1b[0;93;40ma\x1b[0m", "@X0Ea"},
      {"@USER@ @1@ a@b", "@USER@ @1@ a@b", "@USER@ @1@ a@b", "@USER@ @1@ a@b"},
      {"\x1b[2J\x07\r", "\xE2\x86\x90[2J\xE2\x80\xA2\xE2\x99\xAA",
       "\xE2\x86\x90[2J\xE2\x80\xA2\xE2\x99\xAA", "\x1b[2J\x07\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(PreviewText(c.file, false, false), c.plain);
    EXPECT_EQ(PreviewText(c.file, true, false), c.coloured);
    EXPECT_EQ(PcboardForm(c.file), c.pcboard);
  }
  EXPECT_EQ(PreviewText("@0E@a", true, true), "\x1b[0;1;33;40ma\x1b[0m");  // the Linux console
}

}  // namespace
}  // namespace vella::sysop
