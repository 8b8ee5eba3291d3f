#include "record/winners.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/failure.h"
#include "support/temp_dir.h"

namespace vella {
namespace {

using testing::TempDir;

Winner Jane() {
  return {.time = "2027-01-02T14:03:07+01:00",
          .call = 100,
          .board = "My BBS",
          .real_name = "Jane Doe",
          .alias = "jd",
          .node = 2};
}

TEST(WinnersTest, EveryLineReadsBackAsItWasWritten) {
  Winner odd = Jane();
  odd.call = -2147483647 - 1;
  odd.board = "Tab\there, back\\slash, new\nline, \x1B[2J, C1 \xC2\x9B, not UTF-8 \xFF";
  odd.real_name = "Jörg Müller";
  odd.alias = "";
  odd.node.reset();
  struct Case {
    const char* name;
    Winner winner;
    std::string line;
  } cases[] = {
      {"an ordinary winner", Jane(), "2027-01-02T14:03:07+01:00\t100\tMy BBS\tJane Doe\tjd\t2\n"},
      {"controls, tabs and backslashes escaped", odd,
       "2027-01-02T14:03:07+01:00\t-2147483648\tTab\\x09here, back\\x5Cslash, new\\x0Aline, "
       "\\x1B[2J, C1 \\xC2\\x9B, not UTF-8 \\xFF\tJörg Müller\t\t\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line = WinnerLine(c.winner);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(WinnerFromLine(std::string_view(line).substr(0, line.size() - 1)), c.winner);
  }
  for (std::string_view wrong :
       {"", "a\tb", "t\t100\tb\tr\ta\t2\textra", "t\tlots\tb\tr\ta\t2", "t\t100\tb\\x4\tr\ta\t",
        "t\t100\tb\\y41\tr\ta\t", "t\t100\tb\tr\ta\t-2", "t\t9999999999\tb\tr\ta\t"}) {
    SCOPED_TRACE(wrong);
    EXPECT_EQ(WinnerFromLine(wrong), std::nullopt);
  }
}

TEST(WinnersTest, ALineGoesInWholeOrNotAtAll) {
  TempDir dir;
  AppendWinner(Jane(), dir.path());
  const std::string line = WinnerLine(Jane());
  EXPECT_EQ(dir.Read(kWinnersFileName), line);

  // A line an earlier failure left without its end is ended first.
  dir.Write(kWinnersFileName, line + "2027-01-01T00:00:00+01:00\t50\tMy");
  AppendWinner(Jane(), dir.path());
  EXPECT_EQ(dir.Read(kWinnersFileName), line + "2027-01-01T00:00:00+01:00\t50\tMy\n" + line);
  size_t unreadable = 0;
  std::string problem;
  std::optional<std::vector<Winner>> read = ReadWinners(dir.path(), 1 << 20, unreadable, problem);
  ASSERT_TRUE(read.has_value()) << problem;
  EXPECT_EQ(*read, (std::vector<Winner>{Jane(), Jane()}));
  EXPECT_EQ(unreadable, 1u);

  // A full disk: what was written is taken back.
  std::string before = dir.Read(kWinnersFileName);
  {
    testing::ScopedFileSizeLimit limit(before.size() + 10);
    EXPECT_THROW(AppendWinner(Jane(), dir.path()), Failure);
  }
  EXPECT_EQ(dir.Read(kWinnersFileName), before);

  // Never through a link.
  std::filesystem::remove(dir / kWinnersFileName);
  dir.Write("elsewhere", "x");
  std::filesystem::create_symlink(dir / "elsewhere", dir / kWinnersFileName);
  EXPECT_THROW(AppendWinner(Jane(), dir.path()), Failure);
  EXPECT_EQ(dir.Read("elsewhere"), "x");
  EXPECT_EQ(ReadWinners(dir.path(), 1 << 20, unreadable, problem), std::nullopt);
  EXPECT_NE(problem, "");

  std::filesystem::remove(dir / kWinnersFileName);
  problem.clear();
  EXPECT_EQ(ReadWinners(dir.path(), 1 << 20, unreadable, problem), std::nullopt);
  EXPECT_EQ(problem, "");
}

}  // namespace
}  // namespace vella
