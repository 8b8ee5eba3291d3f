#include "host/terminal_profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/fake_terminal.h"

namespace vella::host {
namespace {

TEST(TerminalProfileTest, TermDecidesTheFamilyColoursAndErase) {
  struct Case {
    const char* term;
    TerminalFamily family;
    bool monochrome;
    bool erase_with_background;
  };
  using enum TerminalFamily;
  const Case cases[] = {
      {"xterm", kXterm, false, true},
      {"xterm-256color", kXterm, false, true},
      {"", kXterm, false, true},
      {"tmux-256color", kXterm, false, true},
      {"screen", kScreen, false, false},
      {"screen-256color", kScreen, false, false},
      {"screen.xterm-256color", kScreen, false, false},
      {"screen-bce", kScreen, false, true},
      {"screen-256color-bce", kScreen, false, true},
      {"screenx", kXterm, false, true},
      {"vt100", kXterm, true, true},
      {"dumb", kXterm, true, true},
      {"xterm-mono", kXterm, true, true},
      {"rxvt", kRxvt, false, true},
      {"rxvt-unicode-256color", kRxvt, false, true},
      {"linux", kLinux, false, true},
      {"linux-16color", kLinux, false, true},
      {"linuxx", kXterm, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    TerminalProfile profile = ProfileOf({"TERM=" + std::string(c.term)});
    EXPECT_EQ(profile.family, c.family);
    EXPECT_EQ(profile.monochrome, c.monochrome);
    EXPECT_EQ(profile.background_color_erase, c.erase_with_background);
    EXPECT_FALSE(profile.no_color);
  }
}

TEST(TerminalProfileTest, NoColorSetAndNotEmpty) {
  TerminalProfile set = ProfileOf({"TERM=xterm", "NO_COLOR=1"});
  EXPECT_TRUE(set.no_color);
  EXPECT_TRUE(set.monochrome);
  TerminalProfile empty = ProfileOf({"TERM=xterm", "NO_COLOR="});
  EXPECT_FALSE(empty.no_color);
  EXPECT_FALSE(empty.monochrome);
}

TEST(TerminalProfileTest, CharsetFromTheLocaleOrTheOverride) {
  struct Case {
    std::vector<std::string> environment;
    Charset charset;
  };
  using enum Charset;
  const Case cases[] = {
      {{}, kUtf8},
      {{"LANG=en_US.UTF-8"}, kUtf8},
      {{"LANG=de_DE.utf8"}, kUtf8},
      {{"LANG=C.UTF-8"}, kUtf8},
      {{"LANG=de_DE.ISO-8859-1"}, kLatin1},
      {{"LANG=fr_FR.iso885915@euro"}, kLatin9},
      {{"LANG=C"}, kAscii},
      {{"LANG=POSIX"}, kAscii},
      {{"LANG=en_US"}, kAscii},
      {{"LANG=ja_JP.eucJP"}, kAscii},
      {{"LANG=en_US.CP437"}, kAscii},  // no locale has it: only the override
      // LC_ALL before LC_CTYPE before LANG; an empty one counts as unset.
      {{"LC_ALL=C", "LC_CTYPE=en_US.UTF-8", "LANG=en_US.UTF-8"}, kAscii},
      {{"LC_CTYPE=de_DE.ISO-8859-1", "LANG=en_US.UTF-8"}, kLatin1},
      {{"LC_ALL=", "LC_CTYPE=", "LANG=C"}, kAscii},
      {{"LC_ALL=", "LANG="}, kUtf8},
      {{"LANG=C", "LANG=en_US.UTF-8"}, kAscii},  // the first of two, as getenv() has it
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& v : c.environment) trace += v + " ";
    SCOPED_TRACE(trace);
    std::vector<const char*> environment;
    for (const std::string& v : c.environment) environment.push_back(v.c_str());
    environment.push_back(nullptr);
    TerminalProfile profile = DescribeTerminal(environment.data());
    EXPECT_EQ(profile.charset, c.charset);
  }
  // The board's choice wins over the locale.
  const char* const utf8_locale[] = {"LANG=en_US.UTF-8", nullptr};
  EXPECT_EQ(DescribeTerminal(utf8_locale, kCp437).charset, kCp437);
  EXPECT_EQ(DescribeTerminal(utf8_locale, kLatin1).charset, kLatin1);
}

// The name a setting is shown with reads back as the same charset, and so do
// the other spellings a sysop or a locale uses.
TEST(TerminalProfileTest, CharsetNamesReadBack) {
  for (Charset charset :
       {Charset::kUtf8, Charset::kLatin1, Charset::kLatin9, Charset::kAscii, Charset::kCp437}) {
    SCOPED_TRACE(std::string(CharsetName(charset)));
    EXPECT_EQ(CharsetNamed(CharsetName(charset)), charset);
  }
  EXPECT_EQ(CharsetNamed("UTF-8"), Charset::kUtf8);
  EXPECT_EQ(CharsetNamed("ISO-8859-15"), Charset::kLatin9);
  EXPECT_EQ(CharsetNamed("ANSI_X3.4-1968"), Charset::kAscii);
  EXPECT_EQ(CharsetNamed("IBM437"), Charset::kCp437);
  EXPECT_EQ(CharsetNamed("klingon"), std::nullopt);
  EXPECT_EQ(CharsetNamed(""), std::nullopt);
}

}  // namespace
}  // namespace vella::host
