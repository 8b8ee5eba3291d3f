// The real terminal's waits against real signals: a redraw does not shorten
// them, and a signal that came just before a wait is not slept through.
#include "host/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "host/signals.h"

namespace vella::host {
namespace {

using namespace std::chrono_literals;

class PosixTerminalSignalTest : public ::testing::Test {
 protected:
  PosixTerminalSignalTest() {
    EXPECT_EQ(pipe(keyboard_), 0);
    screen_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
    InstallSignalHandlers();
  }
  ~PosixTerminalSignalTest() override {
    ResetSignalDispositions();
    TakeWindowChange();
    close(keyboard_[0]);
    close(keyboard_[1]);
    close(screen_);
  }

  int keyboard_[2] = {-1, -1};
  int screen_ = -1;
};

TEST_F(PosixTerminalSignalTest, SleepGoesOnThroughWindowChanges) {
  PosixTerminal terminal(keyboard_[0], screen_, TerminalProfile{});
  std::atomic<bool> done = false;
  pthread_t sleeper = pthread_self();
  std::thread resizer([&] {
    while (!done) {
      pthread_kill(sleeper, SIGWINCH);
      std::this_thread::sleep_for(5ms);
    }
  });
  Clock::time_point start = Clock::now();
  terminal.Sleep(300ms);
  Clock::duration slept = Clock::now() - start;
  done = true;
  resizer.join();
  EXPECT_GE(slept, 300ms);
  EXPECT_TRUE(TakeWindowChange());
}

TEST_F(PosixTerminalSignalTest, ASignalJustBeforeAReadEndsItAtOnce) {
  PosixTerminal terminal(keyboard_[0], screen_, TerminalProfile{});
  std::string input;
  raise(SIGWINCH);  // recorded, not yet acted on
  Clock::time_point start = Clock::now();
  // Before, the wait slept through it: the whole timeout, or (at a prompt,
  // with no timeout) until the next key.
  EXPECT_EQ(terminal.Read(input, 5000ms), ReadStatus::kInterrupted);
  EXPECT_LT(Clock::now() - start, 2s);
  EXPECT_TRUE(TakeWindowChange());
  // With nothing recorded the read waits as asked.
  EXPECT_EQ(terminal.Read(input, 50ms), ReadStatus::kTimeout);
  EXPECT_TRUE(input.empty());
}

}  // namespace
}  // namespace vella::host
