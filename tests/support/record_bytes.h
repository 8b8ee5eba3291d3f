// The record as its file holds it, and back: for tests that write a record
// before a run and look at it afterwards.
#ifndef VELLA_TESTS_SUPPORT_RECORD_BYTES_H_
#define VELLA_TESTS_SUPPORT_RECORD_BYTES_H_

#include <algorithm>
#include <string>
#include <string_view>

#include "record/config_record.h"

namespace vella::testing {

inline std::string RecordFileBytes(const ConfigRecord& record) {
  RecordBytes bytes = EncodeRecord(record);
  return std::string(bytes.begin(), bytes.end());
}

// The record in the file's first bytes; what the file lacks reads as zero.
inline ConfigRecord RecordInFile(std::string_view file) {
  RecordBytes bytes{};
  std::copy_n(file.begin(), std::min(file.size(), bytes.size()), bytes.begin());
  return DecodeRecord(bytes);
}

}  // namespace vella::testing

#endif  // VELLA_TESTS_SUPPORT_RECORD_BYTES_H_
