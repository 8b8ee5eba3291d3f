#include "console/tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "console/output.h"
#include "host/failure.h"
#include "support/console_fixture.h"

namespace vella {
namespace {

using std::chrono::milliseconds;

class ToneTest : public ConsoleTest {
 protected:
  milliseconds Elapsed() const {
    return std::chrono::duration_cast<milliseconds>(terminal.Now() - start);
  }
  long Bells() const { return std::count(terminal.output.begin(), terminal.output.end(), '\a'); }

  host::Clock::time_point start = terminal.Now();
};

TEST_F(ToneTest, SoundsAtOnceAndTheNextToneWaitsForTheEnd) {
  PlayTone(700, 0.2f);  // 0.2 / 18.2 s: 11 ms
  EXPECT_EQ(Elapsed(), milliseconds(0));
  EXPECT_EQ(Bells(), 1);
  PlayTone(700, 0.2f);
  EXPECT_EQ(Elapsed(), milliseconds(11));
  EXPECT_EQ(Bells(), 2);

  PlayTone(700, 18.2f);  // about a second, after the second tone's end at 22 ms
  EXPECT_EQ(Elapsed(), milliseconds(22));
  terminal.Sleep(milliseconds(400));
  PlayTone(700, 1);
  EXPECT_GE(Elapsed(), milliseconds(1022));
  EXPECT_LE(Elapsed(), milliseconds(1023));  // 18.2f is a little over 18.2
  EXPECT_EQ(Bells(), 4);

  host::Clock::time_point fourth = terminal.Now();
  terminal.Sleep(milliseconds(500));  // this tone has ended: no wait
  PlayTone(440, 2);
  EXPECT_EQ(terminal.Now() - fourth, milliseconds(500));
}

TEST_F(ToneTest, TheScreenIsShownBeforeTheNextToneWaits) {
  PlayTone(700, 18.2f);
  WriteText("M", kNoLineEnd);
  PlayTone(700, 1);
  EXPECT_NE(terminal.shown_at_sleep.find('M'), std::string::npos);
  EXPECT_EQ(std::count(terminal.shown_at_sleep.begin(), terminal.shown_at_sleep.end(), '\a'), 1);
}

TEST_F(ToneTest, ZeroStopsTheToneSoTheNextDoesNotWait) {
  PlayTone(700, 100);
  PlayTone(700, 0);
  PlayTone(700, 1);
  EXPECT_EQ(Elapsed(), milliseconds(0));
  EXPECT_EQ(Bells(), 2);  // the stop sounds nothing
}

TEST_F(ToneTest, ANegativeOrMeaninglessDurationFails) {
  for (float duration : {-1.0f, -0.001f, std::numeric_limits<float>::quiet_NaN(),
                         -std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(duration);
    EXPECT_THROW(PlayTone(700, duration), Failure);
  }
  EXPECT_EQ(Bells(), 0);
  PlayTone(700, std::numeric_limits<float>::infinity());  // long, but finite arithmetic
  EXPECT_EQ(Bells(), 1);
}

TEST_F(ToneTest, TheLinuxConsoleGetsThePitchAndLengthAndItsDefaultsBack) {
  terminal.profile = host::ProfileOf({"TERM=linux"});
  PlayTone(700, 0.2f);
  EXPECT_NE(terminal.output.find("\x1b[10;700]\x1b[11;11]\a"), std::string::npos);
  PlayTone(440, 3000);  // longer than the console's bell can be
  EXPECT_NE(terminal.output.find("\x1b[10;440]\x1b[11;1999]\a"), std::string::npos);
  size_t before_end = terminal.output.size();
  console.Finish();
  EXPECT_NE(terminal.output.find("\x1b[10]\x1b[11]", before_end), std::string::npos);
}

}  // namespace
}  // namespace vella
