#include "host/fake_terminal.h"

namespace vella::host {

FakeTerminal::FakeTerminal() : now_(Clock::time_point() + std::chrono::hours(1)) {
  last_scripted_ = now_;
}

void FakeTerminal::Type(std::string bytes, milliseconds after) {
  last_scripted_ = std::max(last_scripted_, now_) + after;
  script_.push_back({last_scripted_, std::move(bytes)});
}

void FakeTerminal::Write(std::string_view bytes) {
  output.append(bytes);
  ++writes;
}

ReadStatus FakeTerminal::Read(std::string& out, std::optional<milliseconds> timeout) {
  if (script_.empty()) {
    if (input_ends_) return ReadStatus::kEnd;
    if (!timeout) return ReadStatus::kEnd;  // nothing would ever arrive
    now_ += *timeout;
    return ReadStatus::kTimeout;
  }
  Chunk& next = script_.front();
  if (next.at > now_) {
    if (timeout && now_ + *timeout < next.at) {
      now_ += *timeout;
      return ReadStatus::kTimeout;
    }
    now_ = next.at;
  }
  out += next.bytes;
  script_.pop_front();
  return ReadStatus::kData;
}

}  // namespace vella::host
