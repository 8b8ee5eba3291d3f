#include "console/keyboard_buffer.h"

#include <algorithm>
#include <chrono>

namespace vella {

using host::milliseconds;

void KeyboardBuffer::Receive(std::string_view bytes, host::Clock::time_point now) {
  if (undecoded_.empty() && !bytes.empty()) undecoded_since_ = now;
  undecoded_ += bytes;
}

unsigned KeyboardBuffer::Decode(host::Clock::time_point now, bool input_ended) {
  unsigned dropped = 0;
  while (!undecoded_.empty()) {
    milliseconds waited = input_ended ? kEscapeTimeout : Waited(now);
    if (expects_replies_) {
      FrontReply reply = ScanReply(undecoded_, replies_);
      if (reply.scan == ReplyScan::kWhole || reply.scan == ReplyScan::kBroken) {
        undecoded_.erase(0, reply.length);
        continue;
      }
      // The rest of an answer may come however late; at the input's end
      // it is the terminal's bytes still.
      if (reply.scan == ReplyScan::kIncomplete) {
        if (input_ended) undecoded_.clear();
        break;
      }
      // Told from a key as a sequence's start is.
      if (reply.scan == ReplyScan::kMaybe && waited < kEscapeTimeout) break;
    }
    DecodedKey key = decoder_.Decode(undecoded_, waited);
    if (key.consumed == 0) break;
    undecoded_.erase(0, key.consumed);
    keys_ += key.key;
    if (key.beep) ++dropped;
  }
  return dropped;
}

std::optional<milliseconds> KeyboardBuffer::UntilComplete(host::Clock::time_point now) const {
  if (undecoded_.empty() || HoldsAnAnswerOnly()) return std::nullopt;
  return std::max(milliseconds(0), kEscapeTimeout - Waited(now));
}

std::string KeyboardBuffer::TakeKey() {
  size_t length = !scan_code_pending_ && keys_[0] == '\0' ? 2 : 1;
  std::string key = keys_.substr(0, length);
  keys_.erase(0, length);
  scan_code_pending_ = false;
  return key;
}

char KeyboardBuffer::TakeByte() {
  char byte = keys_[0];
  keys_.erase(0, 1);
  scan_code_pending_ = !scan_code_pending_ && byte == '\0';
  return byte;
}

void KeyboardBuffer::Clear() {
  undecoded_.clear();
  keys_.clear();
  scan_code_pending_ = false;
}

bool KeyboardBuffer::HoldsAnAnswerOnly() const {
  TerminalReplies ignored;
  return expects_replies_ && ScanReply(undecoded_, ignored).scan == ReplyScan::kIncomplete;
}

milliseconds KeyboardBuffer::Waited(host::Clock::time_point now) const {
  return std::chrono::duration_cast<milliseconds>(now - undecoded_since_);
}

}  // namespace vella
