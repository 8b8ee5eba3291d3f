// The record as its file holds it, and back: for tests that write a record
// before a run and look at it afterwards.
#ifndef VELLA_TESTS_SUPPORT_RECORD_BYTES_H_
#define VELLA_TESTS_SUPPORT_RECORD_BYTES_H_

#include <algorithm>
#include <string>
#include <string_view>

#include "record/config_file.h"
#include "record/config_record.h"

namespace vella::testing {

// The record's file inside `directory` (relative to a test's tree).
inline std::string RecordPath(std::string_view directory) {
  return std::string(directory) + "/" + kConfigFileName;
}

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

// A file of `size` bytes in which neighbouring bytes differ, so that any byte
// moved, lost or rewritten shows.
inline std::string PatternBytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  return bytes;
}

}  // namespace vella::testing

#endif  // VELLA_TESTS_SUPPORT_RECORD_BYTES_H_
