/*
 * Pins down how texts and integers are stored: padding and cutting, offsets, byte order and
 * wrapping. The encoding test spells out offsets and bytes as literals instead of using the
 * header's constants, so a change of layout shows up, and then decodes its result to tie the two
 * directions together.
 */
#include "record/config_record.h"

#include <gtest/gtest.h>

namespace vella {
namespace {

TEST(FixedTextTest, AssignmentPadsOrCutsAndNeverTrims) {
  struct Case {
    const char* text;
    const char* stored;
  };
  const Case cases[] = {
      {"", "     "},        {"ab", "ab   "},    {"abcde", "abcde"},
      {"abcdefg", "abcde"}, {"  a  ", "  a  "}, {"a\tb", "a\tb  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FixedText<5> field;
    field = c.text;
    EXPECT_EQ(field.Text(), c.stored);
  }
  // A field never assigned differs from one assigned "": zero bytes here, blanks in the first case
  // above.
  EXPECT_EQ(FixedText<3>().Text(), std::string(3, '\0'));
}

TEST(ConfigRecordTest, EncodesEveryFieldAtItsOffset) {
  ConfigRecord record;
  record.BbsName = "Board";
  record.SysopName = "Sysop";
  record.DisplayDir = "C:\\WC30\\DISP";
  record.HelloName = "HELLO1";
  record.TotalCalls = -2;
  // Four different bytes, so any mistake in their order shows.
  record.LuckyCall = 0x01020304;
  // Only the first and the last line are set: a wrong stride would move "last" away from 136 + 5 *
  // 60 = 436.
  record.BottomLines[0] = "first";
  record.BottomLines[5] = "last";
  RecordBytes bytes = EncodeRecord(record);

  auto text = [&](size_t offset, size_t size) {
    return std::string(bytes.begin() + offset, bytes.begin() + offset + size);
  };
  EXPECT_EQ(text(0, 40), "Board" + std::string(35, ' '));
  EXPECT_EQ(text(40, 40), "Sysop" + std::string(35, ' '));
  EXPECT_EQ(text(80, 12), "C:\\WC30\\DISP");
  EXPECT_EQ(text(120, 8), "HELLO1  ");
  EXPECT_EQ(text(128, 4), "\xfe\xff\xff\xff");
  EXPECT_EQ(text(132, 4), "\x04\x03\x02\x01");
  EXPECT_EQ(text(136, 60), "first" + std::string(55, ' '));
  EXPECT_EQ(text(196, 60), std::string(60, '\0'));  // never assigned: zero bytes
  EXPECT_EQ(text(436, 60), "last" + std::string(56, ' '));
  // Equality compares whole fields, so the lines never assigned must come back as zero bytes, not
  // as blanks.
  EXPECT_EQ(DecodeRecord(bytes), record);
}

TEST(ConfigRecordTest, DecodesIntegersAsSignedLittleEndian) {
  struct Case {
    uint8_t bytes[4];
    int32_t value;
  };
  const Case cases[] = {
      {{0xFF, 0xFF, 0xFF, 0xFF}, -1},
      {{0x00, 0x00, 0x00, 0x80}, INT32_MIN},
      {{0xFF, 0xFF, 0xFF, 0x7F}, INT32_MAX},
      {{0x63, 0x00, 0x00, 0x00}, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    RecordBytes bytes{};
    // The same four bytes go into both integers, so each is decoded from its own offset.
    std::copy(std::begin(c.bytes), std::end(c.bytes), bytes.begin() + kTotalCallsOffset);
    std::copy(std::begin(c.bytes), std::end(c.bytes), bytes.begin() + kLuckyCallOffset);
    ConfigRecord record = DecodeRecord(bytes);
    EXPECT_EQ(record.TotalCalls, c.value);
    EXPECT_EQ(record.LuckyCall, c.value);
  }
}

TEST(ConfigRecordTest, CountersWrap) {
  // The sum is taken in unsigned arithmetic, where 0x7FFFFFFF + 1 is 0x80000000; a signed sum
  // would overflow, which is undefined.
  EXPECT_EQ(WrappingAdd(INT32_MAX, 1), INT32_MIN);
  EXPECT_EQ(WrappingAdd(INT32_MIN, -1), INT32_MAX);
  EXPECT_EQ(WrappingAdd(-2, 1), -1);
}

}  // namespace
}  // namespace vella
