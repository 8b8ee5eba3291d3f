// A console on a fake terminal, installed for the test's lifetime.
#ifndef VELLA_TESTS_SUPPORT_CONSOLE_FIXTURE_H_
#define VELLA_TESTS_SUPPORT_CONSOLE_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "host/fake_terminal.h"

namespace vella {

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleState& state() { return console.state(); }
  // The characters of row `row`, columns `from` to `to`.
  std::string RowText(int row, int from = 1, int to = kScreenColumns) const {
    std::string text;
    for (int c = from; c <= to; ++c)
      text += static_cast<char>(console.state().At(row, c).character);
    return text;
  }

  host::FakeTerminal terminal;
  Console console{terminal};
  ConsoleScope scope{console};
};

}  // namespace vella

#endif  // VELLA_TESTS_SUPPORT_CONSOLE_FIXTURE_H_
