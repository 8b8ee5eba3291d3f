// The record reader on a file of any bytes and any length: never a crash, the
// record is the file's first 496 bytes with zeros for what is missing, and
// bytes beyond the record survive the write back.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "record/config_file.h"
#include "record/config_record.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The scratch directory it is run in; scripts/fuzz removes it.
  char dir[] = "record-files-XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = open(vella::kConfigFileName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size) || close(fd) != 0) abort();

  vella::OpenConfigFile();
  vella::ReadConfigRecord();
  vella::RecordBytes expected{};
  std::copy_n(data, std::min(size, expected.size()), expected.begin());
  if (vella::EncodeRecord(vella::Config) != expected) abort();
  vella::Config.TotalCalls = vella::WrappingAdd(vella::Config.TotalCalls, 1);
  vella::WriteConfigRecord();
  vella::CloseAllFiles();

  std::vector<uint8_t> after(std::max(size, expected.size()) + 1);
  fd = open(vella::kConfigFileName, O_RDONLY);
  ssize_t n = read(fd, after.data(), after.size());
  close(fd);
  if (n != static_cast<ssize_t>(std::max(size, expected.size()))) abort();
  if (size > expected.size() &&
      memcmp(after.data() + expected.size(), data + expected.size(), size - expected.size()) != 0)
    abort();
  return 0;
}
