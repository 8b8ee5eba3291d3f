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
static_assert(kBottomLinesOffset + kBottomLineCount * kBottomLineSize == kRecordSize);
static_assert(kHelloNameOffset + 8 == kTotalCallsOffset);

using RecordBytes = std::array<uint8_t, kRecordSize>;

RecordBytes EncodeRecord(const ConfigRecord& record);
ConfigRecord DecodeRecord(std::span<const uint8_t, kRecordSize> bytes);
// The call count alone, written into a record's bytes; every other byte stays.
void EncodeTotalCalls(RecordBytes& bytes, int32_t total_calls);

// The record of the run, all zero bytes until it is read or set up.
extern ConfigRecord Config;

// 32-bit arithmetic that wraps, as the record's counters do.
inline int32_t WrappingAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace vella

#endif  // VELLA_RECORD_CONFIG_RECORD_H_
