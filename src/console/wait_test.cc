#include "console/wait.h"

#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "support/console_fixture.h"

namespace vella {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::seconds;

class WaitTest : public ConsoleTest {
 protected:
  milliseconds Elapsed() const {
    return std::chrono::duration_cast<milliseconds>(terminal.Now() - start);
  }

  host::Clock::time_point start = terminal.Now();
};

TEST_F(WaitTest, WaitsTheTicksOfTheSystemClock) {
  struct Case {
    int32_t seconds;
    int64_t ticks;  // 18 a second and a fifth of one, rounded
  };
  const Case cases[] = {{1, 18},  {2, 36},  {3, 55},   {4, 73},   {5, 91},
                        {8, 146}, {9, 164}, {10, 182}, {13, 237}, {131071, 2385492}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    host::FakeTerminal quiet;
    Console waiting{quiet};
    ConsoleScope installed{waiting};
    host::Clock::time_point before = quiet.Now();
    WaitSeconds(c.seconds);
    // A tick is 1/18.2 s; the wait ends on the first millisecond past it.
    milliseconds expected((c.ticks * 10000 + 181) / 182);
    EXPECT_EQ(std::chrono::duration_cast<milliseconds>(quiet.Now() - before), expected);
  }
}

TEST_F(WaitTest, AKeyEndsTheWaitAndStaysForTheNextRead) {
  terminal.Type("x", milliseconds(1000));
  WaitSeconds(3);
  EXPECT_EQ(Elapsed(), milliseconds(1000));
  EXPECT_TRUE(console.keyboard().Empty()) << "the key is left where it is";
  EXPECT_TRUE(terminal.raw);

  WaitSeconds(3);  // the key is still there: no wait at all
  EXPECT_EQ(Elapsed(), milliseconds(1000));
  EXPECT_EQ(ReadKey(), "x");

  console.keyboard().Receive("y", terminal.Now());  // a decoded key waiting in the keyboard buffer
  console.keyboard().Decode(terminal.Now(), false);
  WaitSeconds(3);
  EXPECT_EQ(Elapsed(), milliseconds(1000));
}

TEST_F(WaitTest, EndedInputWaitsTheFullTime) {
  terminal.EndInput();
  WaitSeconds(3);
  EXPECT_EQ(Elapsed(), milliseconds(3022));
}

TEST_F(WaitTest, WithoutATimerOnlyAKeyEndsTheWait) {
  for (int32_t n : {0, 131072, 2147483647, -1}) {
    SCOPED_TRACE(n);
    host::FakeTerminal keyboard;
    Console waiting{keyboard};
    ConsoleScope installed{waiting};
    host::Clock::time_point before = keyboard.Now();
    keyboard.Type("k", hours(100));
    WaitSeconds(n);
    EXPECT_EQ(keyboard.Now() - before, hours(100));
    EXPECT_EQ(ReadKey(), "k");
  }
}

TEST_F(WaitTest, WithoutATimerEndedInputEndsTheWaitAtOnce) {
  terminal.EndInput();
  WaitSeconds(0);
  WaitSeconds(131072);
  EXPECT_EQ(Elapsed(), milliseconds(0));
}

TEST_F(WaitTest, ShowsTheScreenBeforeWaiting) {
  state().At(1, 1).character = 'M';
  state().touched = true;
  terminal.Type("x", seconds(1));
  WaitSeconds(3);
  EXPECT_NE(terminal.output.find('M'), std::string::npos);
}

TEST_F(WaitTest, APauseShowsTheScreenFirstAndLeavesKeysAlone) {
  state().At(1, 1).character = 'P';
  state().touched = true;
  terminal.Type("x");
  Pause(milliseconds(15));
  EXPECT_EQ(Elapsed(), milliseconds(15));
  EXPECT_NE(terminal.shown_at_sleep.find('P'), std::string::npos);
  EXPECT_EQ(ReadKey(), "x");
}

}  // namespace
}  // namespace vella
