// A counted run on a record file of any bytes and any length: never a crash,
// the record is the file's first 496 bytes with zeros for what is missing,
// only the count changes, by one, and bytes beyond the record survive.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/main_flow.h"
#include "host/board.h"
#include "host/fake_terminal.h"
#include "record/config_file.h"
#include "record/config_record.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The scratch directory it is run in; scripts/fuzz removes it.
  char dir[] = "record-files-XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) abort();
  // The removal of the winning screen uses the program's own "del".
  unsetenv("COMSPEC");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  // A run one below or at the lucky call writes or deletes the display file:
  // keep it in the scratch directory. A shorter file leaves NUL bytes in the
  // hello name, which names no file at all.
  if (size >= vella::kTotalCallsOffset) {
    vella::ConfigRecord names;
    names.DisplayDir = ".";
    names.HelloName = "HELLO1";
    vella::RecordBytes bytes = vella::EncodeRecord(names);
    std::copy(bytes.begin() + vella::kDisplayDirOffset, bytes.begin() + vella::kTotalCallsOffset,
              file.begin() + vella::kDisplayDirOffset);
  }
  int fd = open(vella::kConfigFileName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, file.data(), size) != static_cast<ssize_t>(size) || close(fd) != 0)
    abort();

  vella::host::FakeTerminal terminal;
  if (vella::RunProgram(terminal, {}, vella::host::Board()) != 0) abort();  // the defaults

  vella::RecordBytes expected{};
  std::copy_n(file.begin(), std::min(size, expected.size()), expected.begin());
  uint32_t count = 0;
  for (int i = 3; i >= 0; --i) count = count << 8 | expected[vella::kTotalCallsOffset + i];
  ++count;
  for (int i = 0; i < 4; ++i) expected[vella::kTotalCallsOffset + i] = (count >> (8 * i)) & 0xFF;

  std::vector<uint8_t> after(std::max(size, expected.size()) + 1);
  fd = open(vella::kConfigFileName, O_RDONLY);
  ssize_t n = read(fd, after.data(), after.size());
  close(fd);
  if (n != static_cast<ssize_t>(std::max(size, expected.size()))) abort();
  if (!std::equal(expected.begin(), expected.end(), after.begin())) abort();
  if (size > expected.size() && memcmp(after.data() + expected.size(),
                                       file.data() + expected.size(), size - expected.size()) != 0)
    abort();
  return 0;
}
