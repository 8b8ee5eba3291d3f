#include "app/main_flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/board.h"
#include "host/fake_terminal.h"
#include "record/config_file.h"
#include "record/config_record.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"
#include "support/terminal_oracle.h"

namespace vella {
namespace {

using testing::PatternBytes;
using testing::ScopedChdir;
using testing::TempDir;

TEST(CommandWordTest, FormsAndMatchesTheSetupWord) {
  struct Case {
    std::vector<std::string_view> arguments;
    const char* word;
    bool setup;
  };
  const Case cases[] = {
      {{"SETUP"}, "SETUP", true},
      {{"setup"}, "SETUP", true},
      {{"SeTuP"}, "SETUP", true},
      {{"/setup"}, "/SETUP", true},
      {{"-Setup"}, "-SETUP", true},
      {{"   setup"}, "SETUP", true},
      {{"", "setup"}, "SETUP", true},  // an empty first argument is a leading blank
      {{"setup "}, "SETUP ", false},
      {{"setup", "now"}, "SETUP NOW", false},
      {{"setupx"}, "SETUPX", false},
      {{"\tsetup"}, "\tSETUP", false},
      {{}, "", false},
      {{""}, "", false},
      {{"set\rup"}, "SET", false},
      {{"caf\x82"}, "CAF\x82", false},    // only a to z change
      {{"`az{@AZ["}, "`AZ{@AZ[", false},  // the neighbours of a, z, A and Z stay
  };
  for (const Case& c : cases) {
    std::string name;
    for (auto a : c.arguments) name += "[" + std::string(a) + "]";
    SCOPED_TRACE(name);
    std::string word = CommandWord(c.arguments);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(IsSetupWord(word), c.setup);
  }
}

// Whole counted runs in-process, on real files: what the run does with the
// record's file around the count.
class CountedRunFileTest : public ::testing::Test {
 protected:
  // One counted run; what it showed.
  static std::string CountOneCall() {
    host::FakeTerminal terminal;
    EXPECT_EQ(RunProgram(terminal, {}, host::Board()), 0);
    return terminal.output;
  }

  TempDir dir;
  ScopedChdir chdir{dir.path()};
};

TEST_F(CountedRunFileTest, BytesAroundTheCountSurvive) {
  std::string old = PatternBytes(600);
  dir.Write(kConfigFileName, old);
  CountOneCall();
  std::string now = dir.Read(kConfigFileName);
  ASSERT_EQ(now.size(), 600u);
  EXPECT_EQ(now.substr(kRecordSize), old.substr(kRecordSize));
  EXPECT_EQ(now.substr(0, kTotalCallsOffset), old.substr(0, kTotalCallsOffset));
  EXPECT_EQ(now.substr(kLuckyCallOffset, kRecordSize - kLuckyCallOffset),
            old.substr(kLuckyCallOffset, kRecordSize - kLuckyCallOffset));
}

TEST_F(CountedRunFileTest, FindsTheFileInAnyLetterCase) {
  struct Case {
    std::vector<std::string> present;
    std::string counted;  // the one that gets the call
  };
  const Case cases[] = {
      {{}, "VELLA-M.dat"},
      {{"VELLA-M.DAT"}, "VELLA-M.DAT"},
      {{"vella-m.dat"}, "vella-m.dat"},
      {{"VELLA-M.DAT", "VELLA-M.dat", "vella-m.dat"}, "VELLA-M.dat"},
      {{"VELLA-M.DAT.BAK", "XVELLA-M.DAT"}, "VELLA-M.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counted + " among " + std::to_string(c.present.size()));
    for (const std::string& name : dir.Names()) std::filesystem::remove(dir / name);
    for (const std::string& name : c.present) dir.Write(name, std::string(kRecordSize, '\0'));
    CountOneCall();
    std::vector<std::string> expected = c.present;
    if (std::find(expected.begin(), expected.end(), c.counted) == expected.end())
      expected.push_back(c.counted);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.Names(), expected);
    for (const std::string& name : expected)
      EXPECT_EQ(dir.Read(name)[kTotalCallsOffset], name == c.counted ? 1 : 0) << name;
  }
}

TEST_F(CountedRunFileTest, UnwritableFileIsTheGeneralErrorAndKeepsItsContent) {
  std::string old = PatternBytes(600);
  dir.Write(kConfigFileName, old);
  dir.MakeImmutable(kConfigFileName);
  testing::TerminalOracle screen(25, 80);
  std::string bytes = CountOneCall();
  screen.Feed(bytes);
  EXPECT_EQ(screen.RowText(3).substr(4, 35), "Unexpected Error.... contact author");
  // Its blank is the clear's: written over, not jumped with a cursor move.
  EXPECT_NE(bytes.find("Unexpected Error.... contact author"), std::string::npos) << bytes;
  EXPECT_EQ(dir.Read(kConfigFileName), old);
}

}  // namespace
}  // namespace vella
