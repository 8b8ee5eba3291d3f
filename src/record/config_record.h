// The configuration record: 496 bytes, the same in memory and on disk, with
// fields at fixed offsets and integers in little-endian two's complement.
#ifndef VELLA_RECORD_CONFIG_RECORD_H_
#define VELLA_RECORD_CONFIG_RECORD_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "record/fixed_text.h"

namespace vella {

struct ConfigRecord {
  FixedText<40> BbsName;
  FixedText<40> SysopName;
  FixedText<40> DisplayDir;
  FixedText<8> HelloName;
  int32_t TotalCalls = 0;
  int32_t LuckyCall = 0;
  std::array<FixedText<60>, 6> BottomLines;
  bool operator==(const ConfigRecord&) const = default;
};

// The layout on disk.
inline constexpr size_t kBbsNameOffset = 0;
inline constexpr size_t kSysopNameOffset = 40;
inline constexpr size_t kDisplayDirOffset = 80;
inline constexpr size_t kHelloNameOffset = 120;
inline constexpr size_t kTotalCallsOffset = 128;
inline constexpr size_t kLuckyCallOffset = 132;
inline constexpr size_t kBottomLinesOffset = 136;
inline constexpr size_t kBottomLineSize = 60;
inline constexpr size_t kBottomLineCount = 6;
inline constexpr size_t kRecordSize = 496;

using RecordBytes = std::array<uint8_t, kRecordSize>;

enum class FieldKind {
  kText,    // code page 437, `width` characters
  kNumber,  // 32-bit, little-endian two's complement
};

// One field of the record, with everything the programs say about it: the
// codec, the companion's `set`, `show`, its JSON, `check` and the help are
// made from these rows. The six bottom lines are one row of six.
struct RecordField {
  std::string_view setting;  // for `set`; a row of several adds "-1", "-2", ...
  std::string_view json_key;
  std::string_view label;    // `show`'s
  std::string_view subject;  // `check`'s, as a sentence names it; a row of several adds " 1", ...
  size_t offset;
  size_t width;  // of one of them, in bytes
  FieldKind kind;
  size_t count = 1;
  bool upper_case = false;        // a to z, as the menu stores it
  bool cut_when_full = false;     // the menu cuts a longer text, so a full field is suspect
  bool shown_to_callers = false;  // written into the winning screen as it stands
  bool names_file = false;        // part of the display file's name: never cut, never empty
  // The field's bytes in a record (texts), or its member (numbers).
  std::span<char> (*text)(ConfigRecord&, size_t index) = nullptr;
  int32_t ConfigRecord::*number = nullptr;

  std::string Setting(size_t index) const;
  std::string Subject(size_t index) const;
  // All of a row of several ("bottom lines"); the one field's subject otherwise.
  std::string Collective() const;
  std::span<const char> Text(const ConfigRecord& record, size_t index) const;
};

namespace record_field {
template <auto Member>
constexpr std::span<char> TextOf(ConfigRecord& record, size_t index) {
  if constexpr (requires { (record.*Member)[index]; }) {
    return (record.*Member)[index].bytes();
  } else {
    return (record.*Member).bytes();
  }
}
}  // namespace record_field

// In the order the companion lists them.
inline constexpr RecordField kRecordFields[] = {
    {.setting = "bbs-name",
     .json_key = "bbs_name",
     .label = "BBS name",
     .subject = "the BBS name",
     .offset = kBbsNameOffset,
     .width = 40,
     .kind = FieldKind::kText,
     .cut_when_full = true,
     .text = record_field::TextOf<&ConfigRecord::BbsName>},
    {.setting = "sysop-name",
     .json_key = "sysop_name",
     .label = "Sysop name",
     .subject = "the sysop's name",
     .offset = kSysopNameOffset,
     .width = 40,
     .kind = FieldKind::kText,
     .cut_when_full = true,
     .text = record_field::TextOf<&ConfigRecord::SysopName>},
    {.setting = "total-calls",
     .json_key = "total_calls",
     .label = "Total calls",
     .subject = "the call count",
     .offset = kTotalCallsOffset,
     .width = 4,
     .kind = FieldKind::kNumber,
     .number = &ConfigRecord::TotalCalls},
    {.setting = "lucky-call",
     .json_key = "lucky_call",
     .label = "Lucky call",
     .subject = "the lucky call",
     .offset = kLuckyCallOffset,
     .width = 4,
     .kind = FieldKind::kNumber,
     .number = &ConfigRecord::LuckyCall},
    {.setting = "display-dir",
     .json_key = "display_dir",
     .label = "Display directory",
     .subject = "the display directory",
     .offset = kDisplayDirOffset,
     .width = 40,
     .kind = FieldKind::kText,
     .cut_when_full = true,
     .names_file = true,
     .text = record_field::TextOf<&ConfigRecord::DisplayDir>},
    {.setting = "hello-name",
     .json_key = "hello_name",
     .label = "Hello name",
     .subject = "the hello name",
     .offset = kHelloNameOffset,
     .width = 8,
     .kind = FieldKind::kText,
     .names_file = true,
     .text = record_field::TextOf<&ConfigRecord::HelloName>},
    {.setting = "bottom-line",
     .json_key = "bottom_lines",
     .label = "Bottom lines",
     .subject = "bottom line",
     .offset = kBottomLinesOffset,
     .width = kBottomLineSize,
     .kind = FieldKind::kText,
     .count = kBottomLineCount,
     .upper_case = true,
     .shown_to_callers = true,
     .text = record_field::TextOf<&ConfigRecord::BottomLines>},
};

// The rows name every byte of the record once, each as wide as its member.
static_assert([] {
  bool covered[kRecordSize] = {};
  ConfigRecord record;
  for (const RecordField& field : kRecordFields) {
    bool text = field.kind == FieldKind::kText;
    if (text == (field.number != nullptr)) return false;
    for (size_t k = 0; k < field.count; ++k) {
      if (text && field.text(record, k).size() != field.width) return false;
      if (!text && field.width != 4) return false;
      for (size_t i = 0; i < field.width; ++i) {
        size_t at = field.offset + k * field.width + i;
        if (at >= kRecordSize || covered[at]) return false;
        covered[at] = true;
      }
    }
  }
  for (bool c : covered) {
    if (!c) return false;
  }
  return true;
}());

RecordBytes EncodeRecord(const ConfigRecord& record);
ConfigRecord DecodeRecord(std::span<const uint8_t, kRecordSize> bytes);
// The same into `record`, every field of it: nothing it held stays.
void DecodeRecord(std::span<const uint8_t, kRecordSize> bytes, ConfigRecord& record);
// The call count alone, written into a record's bytes; every other byte stays.
void EncodeTotalCalls(RecordBytes& bytes, int32_t total_calls);
// The lucky call alone, likewise.
void EncodeLuckyCall(RecordBytes& bytes, int32_t lucky_call);

// The record of the run, all zero bytes until it is read or set up.
extern ConfigRecord Config;

// 32-bit arithmetic that wraps, as the record's counters do.
constexpr int32_t WrappingAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace vella

#endif  // VELLA_RECORD_CONFIG_RECORD_H_
