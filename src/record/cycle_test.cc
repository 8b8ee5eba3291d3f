#include "record/cycle.h"

#include <gtest/gtest.h>

#include <limits>

namespace vella {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(CycleTest, EachCallsDutyAndWhatTheCompanionSaysBeforeIt) {
  struct Case {
    const char* name;
    int32_t call, lucky;
    CallDuty duty;
    CycleState before;  // of the record whose next call is `call`
  };
  const Case kCases[] = {
      {"far ahead", 5, 100, CallDuty::kNone, CycleState::kCounting},
      {"the writing call", 99, 100, CallDuty::kWriteScreen, CycleState::kScreenDue},
      {"the lucky call", 100, 100, CallDuty::kRemoveScreen, CycleState::kScreenUp},
      {"first call after", 101, 100, CallDuty::kCleanUp, CycleState::kLuckyCallPassed},
      {"last clean-up call", 120, 100, CallDuty::kCleanUp, CycleState::kLuckyCallPassed},
      {"past the clean-up", 121, 100, CallDuty::kNone, CycleState::kLuckyCallPassed},
      {"writing call across the wrap", kMax, kMin, CallDuty::kWriteScreen, CycleState::kScreenDue},
      {"lucky call across the wrap", kMin, kMin, CallDuty::kRemoveScreen, CycleState::kScreenUp},
      // Ahead again by the count's reckoning: the next lucky call is a wrap away.
      {"clean-up across the wrap", kMin + 2, kMax, CallDuty::kCleanUp, CycleState::kCounting},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DutyOfCall(c.call, c.lucky), c.duty);
    ConfigRecord record;
    record.TotalCalls = WrappingAdd(c.call, -1);
    record.LuckyCall = c.lucky;
    EXPECT_EQ(CycleOf(record).state, c.before);
  }
}

TEST(CycleTest, CountsTheCallsToGoTheseCallsIncluded) {
  ConfigRecord record;
  record.TotalCalls = 10;
  record.LuckyCall = 15;
  Cycle cycle = CycleOf(record);
  EXPECT_EQ(cycle.calls_until_winning_screen, 4);
  EXPECT_EQ(cycle.calls_until_lucky_call, 5);
  record.TotalCalls = 14;
  EXPECT_EQ(CycleOf(record).calls_until_winning_screen, std::nullopt);
  EXPECT_EQ(CycleOf(record).calls_until_lucky_call, 1);
}

// A screen left up is looked for on the calls after the lucky one; where the
// board moved the lucky call on, after the one before it, but never on or
// after the next writer's call, whose screen is the same file.
TEST(CycleTest, TheCallsThatCleanUpWhereTheBoardMovesTheLuckyCallOn) {
  struct Case {
    int32_t total;
    int32_t lucky;
    int32_t every;
    bool looks;
  } cases[] = {
      {100, 100, 0, false},    {101, 100, 0, true},
      {120, 100, 0, true},     {121, 100, 0, false},
      {99, 100, 0, false},     {101, 105, 5, true},
      {103, 105, 5, true},     {104, 105, 5, false},
      {100, 105, 5, false},    {101, 1100, 1000, true},
      {120, 1100, 1000, true}, {121, 1100, 1000, false},
      {101, 102, 2, false},    {2147483646, -2147483647, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.total) + " of " + std::to_string(c.lucky) + " every " +
                 std::to_string(c.every));
    EXPECT_EQ(DutyOfCall(c.total, c.lucky, c.every) == CallDuty::kCleanUp, c.looks);
  }
}

}  // namespace
}  // namespace vella
