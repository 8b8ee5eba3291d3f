#include "record/config_record.h"

namespace vella {
namespace {

template <size_t N>
void PutText(RecordBytes& out, size_t offset, const FixedText<N>& text) {
  std::copy(text.bytes().begin(), text.bytes().end(), out.begin() + offset);
}

template <size_t N>
void GetText(std::span<const uint8_t, kRecordSize> in, size_t offset, FixedText<N>& text) {
  std::copy_n(in.begin() + offset, N, text.bytes().begin());
}

void PutInt32(RecordBytes& out, size_t offset, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) out[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t GetInt32(std::span<const uint8_t, kRecordSize> in, size_t offset) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[offset + i]) << (8 * i);
  return static_cast<int32_t>(v);  // two's complement, defined since C++20
}

}  // namespace

ConfigRecord Config;

RecordBytes EncodeRecord(const ConfigRecord& record) {
  RecordBytes out{};
  PutText(out, kBbsNameOffset, record.BbsName);
  PutText(out, kSysopNameOffset, record.SysopName);
  PutText(out, kDisplayDirOffset, record.DisplayDir);
  PutText(out, kHelloNameOffset, record.HelloName);
  EncodeTotalCalls(out, record.TotalCalls);
  PutInt32(out, kLuckyCallOffset, record.LuckyCall);
  for (size_t k = 0; k < kBottomLineCount; ++k)
    PutText(out, kBottomLinesOffset + k * kBottomLineSize, record.BottomLines[k]);
  return out;
}

void EncodeTotalCalls(RecordBytes& bytes, int32_t total_calls) {
  PutInt32(bytes, kTotalCallsOffset, total_calls);
}

ConfigRecord DecodeRecord(std::span<const uint8_t, kRecordSize> bytes) {
  ConfigRecord record;
  GetText(bytes, kBbsNameOffset, record.BbsName);
  GetText(bytes, kSysopNameOffset, record.SysopName);
  GetText(bytes, kDisplayDirOffset, record.DisplayDir);
  GetText(bytes, kHelloNameOffset, record.HelloName);
  record.TotalCalls = GetInt32(bytes, kTotalCallsOffset);
  record.LuckyCall = GetInt32(bytes, kLuckyCallOffset);
  for (size_t k = 0; k < kBottomLineCount; ++k)
    GetText(bytes, kBottomLinesOffset + k * kBottomLineSize, record.BottomLines[k]);
  return record;
}

}  // namespace vella
