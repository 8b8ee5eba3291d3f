// The signal sets made at compile time against the C library's own.
#include "host/signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <initializer_list>

namespace vella::host {
namespace {

// Asked one signal at a time: a sanitizer's sigemptyset clears only the
// words the kernel reads, so the sets are not compared byte by byte.
void ExpectOnly(const sigset_t& set, std::initializer_list<int> signals) {
  for (int signal = 1; signal < NSIG; ++signal) {
    SCOPED_TRACE(signal);
    bool expected = std::find(signals.begin(), signals.end(), signal) != signals.end();
    EXPECT_EQ(sigismember(&set, signal), expected ? 1 : 0);
  }
}

TEST(SignalSetTest, EverySignalIsWhereTheCLibraryLooksForIt) {
  for (int signal = 1; signal < NSIG; ++signal) {
    SCOPED_TRACE(signal);
    ExpectOnly(SignalSet({signal}), {signal});
  }
  ExpectOnly(SignalSet({SIGHUP, SIGPIPE, SIGWINCH, SIGRTMAX}),
             {SIGHUP, SIGPIPE, SIGWINCH, SIGRTMAX});
}

TEST(SignalSetTest, TheRecordedSignalsAreTheSevenTheHandlersRecord) {
  ExpectOnly(RecordedSignals(), {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH});
}

}  // namespace
}  // namespace vella::host
