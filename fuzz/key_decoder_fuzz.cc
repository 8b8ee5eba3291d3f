// The key decoder on any bytes, arriving in chunks split anywhere, some of
// them after a pause: every call takes bytes from the front or asks for more,
// never looks past what it was given, and once the input has waited or ended
// every byte is taken. Without any pause the keys do not depend on where the
// reads split the bytes, nor on pauses shorter than the Escape timeout.
//
// Input: the terminal family, then chunks of a header byte (low five bits:
// length; 0x20: a pause follows the chunk; 0x40: the pause is just short of
// the Escape timeout) and that many bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "console/key_decoder.h"

namespace {

using vella::DecodedKey;
using vella::kEscapeTimeout;
using vella::KeyDecoder;
using vella::host::milliseconds;

void Check(bool condition) {
  if (!condition) abort();
}

// A key in DOS form: a character 1 to 255, or NUL and a scan code; nothing
// when no key was made.
bool IsDosKey(const std::string& key) {
  if (key.empty()) return true;
  if (key.size() == 1) return key[0] != '\0';
  return key.size() == 2 && key[0] == '\0';
}

class Keyboard {
 public:
  Keyboard(vella::TerminalFamily family, vella::Charset charset, bool raw_terminal)
      : decoder_(family, charset, raw_terminal) {}

  void Arrive(std::string_view bytes) { pending_ += bytes; }

  // Decodes what has come so far as the keyboard does after `waited`.
  void Decode(milliseconds waited) {
    while (!pending_.empty()) {
      // A copy of exactly the pending bytes: a read past them is a heap
      // overflow that the address sanitizer reports.
      size_t size = pending_.size();
      std::unique_ptr<char[]> exact(new char[size]);
      pending_.copy(exact.get(), size);
      DecodedKey key = decoder_.Decode(std::string_view(exact.get(), size), waited);
      Check(key.consumed <= size);
      Check(IsDosKey(key.key));
      Check(!key.beep || key.key.empty());
      if (key.consumed == 0) {
        Check(waited < kEscapeTimeout);
        Check(key.key.empty() && !key.beep);
        return;
      }
      pending_.erase(0, key.consumed);
      keys_ += key.key;
    }
  }

  // The input has ended: what is left is taken as it stands.
  void End() {
    Decode(kEscapeTimeout);
    Check(pending_.empty());
  }

  const std::string& keys() const { return keys_; }

 private:
  KeyDecoder decoder_;
  std::string pending_;
  std::string keys_;
};

vella::TerminalFamily Family(uint8_t byte) {
  switch (byte % 3) {
    case 0:
      return vella::TerminalFamily::kXterm;
    case 1:
      return vella::TerminalFamily::kRxvt;
    default:
      return vella::TerminalFamily::kLinux;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const vella::TerminalFamily family = Family(data[0]);
  // The rest of the first byte: the terminal's charset, and whether it is one in raw mode.
  const auto charset = static_cast<vella::Charset>((data[0] & 0x7F) / 3 % 5);
  const bool raw_terminal = (data[0] & 0x80) != 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

  Keyboard split(family, charset, raw_terminal);
  std::string all;
  bool paused = false;
  while (!input.empty()) {
    uint8_t header = static_cast<uint8_t>(input[0]);
    input.remove_prefix(1);
    std::string_view chunk = input.substr(0, header & 0x1F);
    input.remove_prefix(chunk.size());
    all += chunk;
    split.Arrive(chunk);
    split.Decode(milliseconds(0));
    if (header & 0x20) {
      bool timed_out = (header & 0x40) == 0;
      paused = paused || timed_out;
      split.Decode(timed_out ? kEscapeTimeout : kEscapeTimeout - milliseconds(1));
    }
  }
  split.End();

  if (!paused) {
    Keyboard whole(family, charset, raw_terminal);
    whole.Arrive(all);
    whole.Decode(milliseconds(0));
    whole.End();
    Check(whole.keys() == split.keys());
  }
  return 0;
}
