#include "record/config_record.h"

#include <cstring>

namespace vella {
namespace {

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

std::string RecordField::Setting(size_t index) const {
  std::string name(setting);
  if (count > 1) name.append("-").append(std::to_string(index + 1));
  return name;
}

std::string RecordField::Subject(size_t index) const {
  std::string name(subject);
  if (count > 1) name.append(" ").append(std::to_string(index + 1));
  return name;
}

std::string RecordField::Collective() const {
  return count > 1 ? std::string(subject) + "s" : std::string(subject);
}

std::span<const char> RecordField::Text(const ConfigRecord& record, size_t index) const {
  // Only read through: the accessor hands out the bytes of either kind of record.
  return text(const_cast<ConfigRecord&>(record), index);
}

RecordBytes EncodeRecord(const ConfigRecord& record) {
  RecordBytes out{};
  for (const RecordField& field : kRecordFields) {
    for (size_t k = 0; k < field.count; ++k) {
      size_t offset = field.offset + k * field.width;
      if (field.kind == FieldKind::kNumber) {
        PutInt32(out, offset, record.*field.number);
      } else {
        std::span<const char> text = field.Text(record, k);
        std::memcpy(out.data() + offset, text.data(), text.size());
      }
    }
  }
  return out;
}

void EncodeTotalCalls(RecordBytes& bytes, int32_t total_calls) {
  PutInt32(bytes, kTotalCallsOffset, total_calls);
}

void EncodeLuckyCall(RecordBytes& bytes, int32_t lucky_call) {
  PutInt32(bytes, kLuckyCallOffset, lucky_call);
}

// Every counted run decodes the record: the rows are unrolled at compile
// time, so each copy has its width and its place known.
template <size_t I = 0>
void DecodeFields(std::span<const uint8_t, kRecordSize> bytes, ConfigRecord& record) {
  if constexpr (I < std::size(kRecordFields)) {
    constexpr RecordField field = kRecordFields[I];
    for (size_t k = 0; k < field.count; ++k) {
      size_t offset = field.offset + k * field.width;
      if constexpr (field.kind == FieldKind::kNumber) {
        record.*field.number = GetInt32(bytes, offset);
      } else {
        std::memcpy(field.text(record, k).data(), bytes.data() + offset, field.width);
      }
    }
    DecodeFields<I + 1>(bytes, record);
  }
}

ConfigRecord DecodeRecord(std::span<const uint8_t, kRecordSize> bytes) {
  ConfigRecord record;
  DecodeFields(bytes, record);
  return record;
}

void DecodeRecord(std::span<const uint8_t, kRecordSize> bytes, ConfigRecord& record) {
  DecodeFields(bytes, record);
}

}  // namespace vella
