// Every display format's row: its name read back, its extension, its code
// byte found where the sysop's text holds it.
#include "host/display_format.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vella::host {
namespace {

TEST(DisplayFormatTest, EveryRowIsNamedFoundAndDistinct) {
  std::set<std::string_view> names, extensions;
  for (const DisplayFormatRow& row : kDisplayFormats) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DisplayFormatName(row.format), row.name);
    EXPECT_EQ(DisplayFormatNamed(row.name), row.format);
    std::string shouted(row.name);
    for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(DisplayFormatNamed(shouted), row.format);
    // A DOS name's extension: up to three capitals or digits.
    EXPECT_FALSE(row.extension.empty());
    EXPECT_LE(row.extension.size(), 3u);
    EXPECT_EQ(row.extension.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
              std::string_view::npos);
    EXPECT_TRUE(names.insert(row.name).second);
    EXPECT_TRUE(extensions.insert(row.extension).second);
    // Only the row's own code byte is one.
    for (char byte : {'\x1b', '\x01', '@'}) {
      bool code = row.code_byte && row.code_byte->byte == byte;
      EXPECT_EQ(FindCodeByte(std::string("ab") + byte + "c", row.format),
                code ? 2 : std::string_view::npos)
          << static_cast<int>(byte);
    }
    EXPECT_EQ(FindCodeByte("plain text", row.format), std::string_view::npos);
  }
  EXPECT_EQ(DisplayFormatNamed("at-codes"), std::nullopt);
  EXPECT_EQ(DisplayFormatNames(" and "), "at, ansi, ctrl-a and plain");
  EXPECT_EQ(DisplayFormatNames(", "), "at, ansi, ctrl-a, plain");
}

}  // namespace
}  // namespace vella::host
