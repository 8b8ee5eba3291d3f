// Terminal bytes into DOS keys. Terminals send a key as a byte, a UTF-8
// character or an escape sequence, and not all of them send the same
// sequence for the same key; the decoder accepts what the common ones send
// and turns it into the PC keyboard's form: a character 1 to 255, or NUL and
// a scan code. It is fed bytes and the time they have waited, and never
// reads anything itself.
#ifndef VELLA_CONSOLE_KEY_DECODER_H_
#define VELLA_CONSOLE_KEY_DECODER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/terminal.h"
#include "host/terminal_profile.h"

namespace vella {

// An Escape with nothing after it for this long is the Escape key; sooner,
// it may be the start of a sequence. Terminals send a sequence in one write,
// so the rest of one arrives well within this even over a network.
inline constexpr host::milliseconds kEscapeTimeout{50};

// The scan code of a key that came as a sequence no known terminal sends for
// a key of the PC keyboard: no PC key has it, so every user of the keyboard
// takes it for a key it does not handle.
inline constexpr uint8_t kUnknownKeyScanCode = 0xFF;

using host::TerminalFamily;

struct DecodedKey {
  // Bytes taken from the front of the input; 0 means they are the start of
  // a longer sequence and more bytes, or more time, must come first.
  size_t consumed = 0;
  // The key in DOS form; empty when the bytes made no key (the LF of a
  // CR LF, or a character that code page 437 lacks).
  std::string key;
  // A character was dropped: the keyboard sounds the bell for it.
  bool beep = false;
};

class KeyDecoder {
 public:
  // `charset`: what the terminal sends characters in. `raw_terminal`: the
  // keys come from a terminal in raw mode, where Enter is CR and LF is the
  // key Ctrl+J; other input ends its lines with LF, CR or CR LF.
  explicit KeyDecoder(TerminalFamily family, Charset charset = Charset::kUtf8,
                      bool raw_terminal = false)
      : keys_(host::FamilyRow(family).keys), charset_(charset), raw_terminal_(raw_terminal) {}
  explicit KeyDecoder(const host::TerminalProfile& profile)
      : KeyDecoder(profile.family, profile.charset, profile.keyboard_is_terminal) {}

  // Decodes the first key at the front of `bytes`, which have waited
  // `waited` since the first of them arrived. Once `waited` reaches
  // kEscapeTimeout a non-empty input always yields consumed > 0.
  DecodedKey Decode(std::string_view bytes, host::milliseconds waited);

 private:
  DecodedKey DecodeEscape(std::string_view bytes, bool timed_out) const;
  DecodedKey DecodeSequence(std::string_view bytes, bool timed_out, bool alt) const;

  TerminalFamily keys_;  // the family whose key forms the terminal sends
  Charset charset_;
  bool raw_terminal_;
  bool after_cr_ = false;  // the last byte taken was a CR: an LF now ends the same line
};

}  // namespace vella

#endif  // VELLA_CONSOLE_KEY_DECODER_H_
