// Every terminal family's TERM names lead to its row, and its row to the
// profile.
#include "host/terminal_family.h"

#include <gtest/gtest.h>

#include <string>

#include "host/fake_terminal.h"
#include "host/terminal_profile.h"

namespace vella::host {
namespace {

TEST(TerminalFamilyTest, EveryRowsTermNamesLeadToIt) {
  for (const TerminalFamilyRow& row : kTerminalFamilies) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FamilyRow(row.family).name, row.name);
    EXPECT_EQ(FamilyOfTerm(row.name), row.family);
    for (std::string_view name : row.terms) {
      if (name.empty()) continue;
      std::string term(name);
      if (term.back() == '*') term.replace(term.size() - 1, 1, "-256color");
      SCOPED_TRACE(term);
      EXPECT_EQ(FamilyOfTerm(term), row.family);
      TerminalProfile profile = ProfileOf({"TERM=" + term});
      EXPECT_EQ(profile.family, row.family);
      EXPECT_EQ(profile.background_color_erase, row.background_color_erase);
      EXPECT_TRUE(ProfileOf({"TERM=" + term + "-bce"}).background_color_erase);
    }
    // Keys only in the forms a decoder knows.
    EXPECT_NE(row.keys, TerminalFamily::kScreen);
  }
  EXPECT_EQ(FamilyOfTerm("vt100"), TerminalFamily::kXterm);
  EXPECT_EQ(FamilyOfTerm(""), TerminalFamily::kXterm);
}

}  // namespace
}  // namespace vella::host
