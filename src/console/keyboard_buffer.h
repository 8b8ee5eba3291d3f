// What the keyboard holds between reads: bytes from the terminal not yet
// decoded, and the keys decoded from them in DOS form (a character, or NUL
// and a scan code), oldest first. Once the terminal has been asked about
// itself, its answers are taken out of the bytes wherever they stand, never
// keys.
#ifndef VELLA_CONSOLE_KEYBOARD_BUFFER_H_
#define VELLA_CONSOLE_KEYBOARD_BUFFER_H_

#include <optional>
#include <string>
#include <string_view>

#include "console/key_decoder.h"
#include "console/terminal_replies.h"
#include "host/terminal.h"
#include "host/terminal_profile.h"

namespace vella {

class KeyboardBuffer {
 public:
  explicit KeyboardBuffer(const host::TerminalProfile& profile) : decoder_(profile) {}

  // Bytes read from the terminal at `now`.
  void Receive(std::string_view bytes, host::Clock::time_point now);
  // Decodes every whole key received by `now`; once the input has ended, a
  // sequence cut short is taken as it stands. Returns the characters
  // dropped, each of which beeps.
  unsigned Decode(host::Clock::time_point now, bool input_ended);

  // The terminal has been asked: from now on its answers come among the
  // bytes received.
  void ExpectReplies() { expects_replies_ = true; }
  // What its answers told so far.
  const TerminalReplies& replies() const { return replies_; }

  bool HasKey() const { return !keys_.empty(); }
  // Neither a key nor the start of one is waiting (the start of an answer
  // is none).
  bool Empty() const { return keys_.empty() && (undecoded_.empty() || HoldsAnAnswerOnly()); }
  // How long the start of a sequence may still wait to be told complete;
  // no value when nothing waits undecoded but the start of an answer.
  std::optional<host::milliseconds> UntilComplete(host::Clock::time_point now) const;

  // The oldest key, an extended one whole: NUL and its scan code. Needs HasKey.
  std::string TakeKey();
  // The oldest byte alone: an extended key's NUL, then on the next take its
  // scan code. Needs HasKey.
  char TakeByte();
  // The last TakeByte took the NUL of an extended key: the next key taken is
  // its scan code.
  bool ScanCodePending() const { return scan_code_pending_; }

  void Clear();

 private:
  host::milliseconds Waited(host::Clock::time_point now) const;
  bool HoldsAnAnswerOnly() const;

  std::string undecoded_;
  host::Clock::time_point undecoded_since_{};  // a lone Escape is told by the time that passes
  std::string keys_;
  bool scan_code_pending_ = false;
  KeyDecoder decoder_;
  bool expects_replies_ = false;
  TerminalReplies replies_;
};

}  // namespace vella

#endif  // VELLA_CONSOLE_KEYBOARD_BUFFER_H_
