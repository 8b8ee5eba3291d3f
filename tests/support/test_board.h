// A board set up as a sysop leaves it, for tests of the real programs: drive
// C: is the test's directory, the record in work/ names the display directory
// C:\BBS\DISP (bbs/disp, there) and the hello screen HELLO1, and the event
// log is events.log.
#ifndef VELLA_TESTS_SUPPORT_TEST_BOARD_H_
#define VELLA_TESTS_SUPPORT_TEST_BOARD_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "record/config_record.h"
#include "support/pty_session.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"

namespace vella::testing {

// The whole record, as a run locks it.
inline constexpr off_t kRecordLockLength = static_cast<off_t>(kRecordSize);

class TestBoard : public TempDir {
 public:
  static constexpr char kWorkDir[] = "work";
  static constexpr char kDisplayDir[] = "C:\\BBS\\DISP";
  static constexpr char kHelloName[] = "HELLO1";
  // The winning screen, relative to the board.
  static constexpr char kScreen[] = "bbs/disp/HELLO1.BBS";
  static constexpr char kLog[] = "events.log";

  // Makes work/ and bbs/disp/; writes no record yet.
  TestBoard();

  // A record naming the board's display directory and hello screen.
  static ConfigRecord Record(int32_t total_calls, int32_t lucky_call = 100);
  // Writes `record` as the board's; returns the file's bytes.
  std::string WriteRecord(const ConfigRecord& record) const;
  std::string WriteRecord(int32_t total_calls, int32_t lucky_call = 100) const {
    return WriteRecord(Record(total_calls, lucky_call));
  }
  std::filesystem::path RecordFile() const;
  std::string RecordBytes() const { return Read(RecordPath(kWorkDir)); }
  ConfigRecord ReadRecord() const { return RecordInFile(RecordBytes()); }
  int32_t TotalCalls() const { return ReadRecord().TotalCalls; }
  // The event log; empty when there is none.
  std::string Log() const { return Exists(kLog) ? Read(kLog) : ""; }

  // The drive mapping, then `extra`; with the event log unless `log` is false.
  std::vector<std::string> Env(std::vector<std::string> extra = {}, bool log = true) const;
  // A run in work/ on a terminal, from an environment of only Env().
  SessionOptions OnTerminal(std::vector<std::string> extra_env = {}) const;
  // A run in work/ without a terminal, standard input holding `input`.
  PlainRunOptions Plain(std::string input = "", std::vector<std::string> extra_env = {}) const;
};

}  // namespace vella::testing

#endif  // VELLA_TESTS_SUPPORT_TEST_BOARD_H_
