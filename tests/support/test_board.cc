#include "support/test_board.h"

#include "support/record_bytes.h"

namespace vella::testing {

TestBoard::TestBoard() {
  MakeDirectory(kWorkDir);
  MakeDirectory("bbs/disp");
}

ConfigRecord TestBoard::Record(int32_t total_calls, int32_t lucky_call) {
  ConfigRecord record;
  record.DisplayDir = kDisplayDir;
  record.HelloName = kHelloName;
  record.TotalCalls = total_calls;
  record.LuckyCall = lucky_call;
  return record;
}

std::string TestBoard::WriteRecord(const ConfigRecord& record) const {
  std::string bytes = RecordFileBytes(record);
  Write(RecordPath(kWorkDir), bytes);
  return bytes;
}

std::filesystem::path TestBoard::RecordFile() const { return *this / RecordPath(kWorkDir); }

std::vector<std::string> TestBoard::Env(std::vector<std::string> extra, bool log) const {
  extra.push_back("VELLAMORINTH_DRIVE_C=" + path());
  if (log) extra.push_back("VELLAMORINTH_LOG=" + (*this / kLog).string());
  return extra;
}

SessionOptions TestBoard::OnTerminal(std::vector<std::string> extra_env) const {
  return {.cwd = *this / kWorkDir, .env = Env(std::move(extra_env)), .clean_env = true};
}

PlainRunOptions TestBoard::Plain(std::string input, std::vector<std::string> extra_env) const {
  return {.cwd = *this / kWorkDir,
          .env = Env(std::move(extra_env)),
          .clean_env = true,
          .input = std::move(input)};
}

}  // namespace vella::testing
