#include "host/setting_lines.h"

#include <gtest/gtest.h>

namespace vella::host {
namespace {

// The three sources differ only in what they keep of the blanks before a value.
TEST(SettingLinesTest, ReadsEachLineAsItsSourceKeepsIt) {
  struct Case {
    const char* line;
    ValueBlanks blanks;
    SettingLine::Kind kind;
    const char* name;
    const char* value;
  };
  const Case kCases[] = {
      {" NAME = value \r", ValueBlanks::kDropped, SettingLine::kSetting, "NAME", "value"},
      {"\tNAME=\t a b\t", ValueBlanks::kDropped, SettingLine::kSetting, "NAME", "a b"},
      {"bottom-line-1 =   LINE 1  ", ValueBlanks::kOneDropped, SettingLine::kSetting,
       "bottom-line-1", "  LINE 1"},
      {"hello-name = A=B\r", ValueBlanks::kOneDropped, SettingLine::kSetting, "hello-name", "A=B"},
      {"VELLAMORINTH_LOG= /x ", ValueBlanks::kKept, SettingLine::kSetting, "VELLAMORINTH_LOG",
       " /x "},
      {"NAME=", ValueBlanks::kDropped, SettingLine::kSetting, "NAME", ""},
      {"  # NAME=value", ValueBlanks::kDropped, SettingLine::kEmpty, "", ""},
      {" \t\r", ValueBlanks::kOneDropped, SettingLine::kEmpty, "", ""},
      {"no equals here", ValueBlanks::kDropped, SettingLine::kNotASetting, "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    SettingLine read = ReadSettingLine(c.line, c.blanks);
    EXPECT_EQ(read.kind, c.kind);
    EXPECT_EQ(read.name, c.name);
    EXPECT_EQ(read.value, c.value);
  }
}

TEST(SettingLinesTest, NumbersTheLinesOfAText) {
  std::vector<SettingLine> lines =
      ReadSettingLines("A=1\r\n\n# c\nB = 2\nbad", ValueBlanks::kDropped);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].line, "A=1");
  EXPECT_EQ(lines[3].number, 4);
  EXPECT_EQ(lines[3].name, "B");
  EXPECT_EQ(lines[3].value, "2");
  EXPECT_EQ(lines[4].kind, SettingLine::kNotASetting);
  EXPECT_EQ(lines[4].line, "bad");
}

}  // namespace
}  // namespace vella::host
