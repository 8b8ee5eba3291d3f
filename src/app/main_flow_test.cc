#include "app/main_flow.h"

#include <gtest/gtest.h>

#include <vector>

namespace vella {
namespace {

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
      {{"caf\x82"}, "CAF\x82", false},  // only a to z change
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

}  // namespace
}  // namespace vella
