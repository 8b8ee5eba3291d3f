/*
 * Plays scripted input against a clock that moves only by waiting. Type queues chunks with their
 * arrival times; Read and WaitForInput both wait through AwaitNext, and only Read takes the chunk
 * away.
 */
#include "host/fake_terminal.h"

#include <string>
#include <vector>

namespace vella::host {

TerminalProfile ProfileOf(std::initializer_list<std::string_view> variables) {
  // Copied because a string_view need not end in a NUL, which the C strings below require.
  std::vector<std::string> entries(variables.begin(), variables.end());
  std::vector<const char*> environment;
  for (const std::string& entry : entries) environment.push_back(entry.c_str());
  environment.push_back(nullptr);
  return DescribeTerminal(environment.data());
}

FakeTerminal::FakeTerminal() : now_(Clock::time_point() + std::chrono::hours(1)) {
  last_scripted_ = now_;
}

void FakeTerminal::Type(std::string bytes, milliseconds after) {
  // Counted from the later of the last chunk and now: with a chunk at 100 ms and the clock at 250,
  // 50 more gives 300.
  last_scripted_ = std::max(last_scripted_, now_) + after;
  script_.push_back({last_scripted_, std::move(bytes)});
}

void FakeTerminal::Write(std::string_view bytes) {
  output.append(bytes);
  ++writes;
}

ReadStatus FakeTerminal::AwaitNext(std::optional<milliseconds> timeout) {
  if (script_.empty()) {
    if (input_ends_) return ReadStatus::kEnd;
    if (!timeout) return ReadStatus::kEnd;  // nothing would ever arrive
    now_ += *timeout;
    return ReadStatus::kTimeout;
  }
  Chunk& next = script_.front();
  if (next.at > now_) {
    // Input due exactly at the timeout counts as data.
    if (timeout && now_ + *timeout < next.at) {
      now_ += *timeout;
      return ReadStatus::kTimeout;
    }
    now_ = next.at;
  }
  return ReadStatus::kData;
}

ReadStatus FakeTerminal::Read(std::string& out, std::optional<milliseconds> timeout) {
  ReadStatus status = AwaitNext(timeout);
  if (status != ReadStatus::kData) return status;
  out += script_.front().bytes;
  script_.pop_front();
  return status;
}

ReadStatus FakeTerminal::WaitForInput(std::optional<milliseconds> timeout) {
  return AwaitNext(timeout);
}

}  // namespace vella::host
