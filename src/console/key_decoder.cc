#include "console/key_decoder.h"

#include <optional>
#include <vector>

#include "console/pc_keys.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace vella {
namespace {

// Held keys, as bits of xterm's modifier parameter less one.
constexpr uint8_t kShift = 1;
constexpr uint8_t kAlt = 2;
constexpr uint8_t kCtrl = 4;
constexpr uint8_t kMeta = 8;  // taken as Alt: the PC has no Meta

using pc::kBackTab, pc::kDelete, pc::kDown, pc::kEnd, pc::kHome, pc::kInsert, pc::kLeft, pc::kPgDn,
    pc::kPgUp, pc::kRight, pc::kUp;
using pc::kF1, pc::kF2, pc::kF3, pc::kF4, pc::kF5, pc::kF6, pc::kF7, pc::kF8, pc::kF9, pc::kF10,
    pc::kF11, pc::kF12;

// Which terminal families send a form.
constexpr uint8_t kX = 1 << static_cast<int>(TerminalFamily::kXterm);
constexpr uint8_t kR = 1 << static_cast<int>(TerminalFamily::kRxvt);
constexpr uint8_t kL = 1 << static_cast<int>(TerminalFamily::kLinux);
constexpr uint8_t kAny = kX | kR | kL;

// One sequence a key arrives as: ESC, the introducer ("[" for CSI, "O" for
// SS3, "[[" for the Linux console's function keys), the number before the
// final byte (0 for none) and the final byte. xterm adds held keys as a
// further parameter (ESC[1;2P, ESC[15;5~, ESCO1;2P); rxvt as the final
// byte of the numbered keys ($ Shift, ^ Ctrl, @ both). A form stands for a
// PC key, held keys included, or for a character (the keypad in
// application mode).
struct Form {
  std::string_view introducer;
  int number;
  char final_byte;
  uint8_t families;
  const pc::Key* key;
  uint8_t held;
  char character;
};

constexpr Form kForms[] = {
    // Cursor keys: CSI in normal cursor mode, SS3 in application cursor
    // mode; xterm, VTE, konsole, rxvt, the Linux console, screen, tmux.
    {"[", 0, 'A', kAny, &kUp, 0, 0},
    {"[", 0, 'B', kAny, &kDown, 0, 0},
    {"[", 0, 'C', kAny, &kRight, 0, 0},
    {"[", 0, 'D', kAny, &kLeft, 0, 0},
    {"O", 0, 'A', kAny, &kUp, 0, 0},
    {"O", 0, 'B', kAny, &kDown, 0, 0},
    {"O", 0, 'C', kAny, &kRight, 0, 0},
    {"O", 0, 'D', kAny, &kLeft, 0, 0},
    // rxvt: Shift with the cursor keys as CSI a to d, Ctrl as SS3 a to d.
    {"[", 0, 'a', kAny, &kUp, kShift, 0},
    {"[", 0, 'b', kAny, &kDown, kShift, 0},
    {"[", 0, 'c', kAny, &kRight, kShift, 0},
    {"[", 0, 'd', kAny, &kLeft, kShift, 0},
    {"O", 0, 'a', kAny, &kUp, kCtrl, 0},
    {"O", 0, 'b', kAny, &kDown, kCtrl, 0},
    {"O", 0, 'c', kAny, &kRight, kCtrl, 0},
    {"O", 0, 'd', kAny, &kLeft, kCtrl, 0},
    // Home and End: CSI H / F and SS3 H / F (xterm, VTE, konsole); CSI 1~ /
    // 4~ (the Linux console, screen, tmux, PuTTY); CSI 7~ / 8~ (rxvt).
    {"[", 0, 'H', kAny, &kHome, 0, 0},
    {"[", 0, 'F', kAny, &kEnd, 0, 0},
    {"O", 0, 'H', kAny, &kHome, 0, 0},
    {"O", 0, 'F', kAny, &kEnd, 0, 0},
    {"[", 1, '~', kAny, &kHome, 0, 0},
    {"[", 4, '~', kAny, &kEnd, 0, 0},
    {"[", 7, '~', kAny, &kHome, 0, 0},
    {"[", 8, '~', kAny, &kEnd, 0, 0},
    // The editing keys, the same on every terminal.
    {"[", 2, '~', kAny, &kInsert, 0, 0},
    {"[", 3, '~', kAny, &kDelete, 0, 0},
    {"[", 5, '~', kAny, &kPgUp, 0, 0},
    {"[", 6, '~', kAny, &kPgDn, 0, 0},
    // Shift-Tab (back tab), the same on every terminal.
    {"[", 0, 'Z', kAny, &kBackTab, 0, 0},
    // F1 to F4: SS3 P to S (xterm, VTE, konsole, screen, tmux), CSI P to S
    // with held keys (xterm: ESC[1;2P), CSI 11~ to 14~ (rxvt, PuTTY, older
    // xterm), and the Linux console's CSI [A to [E for F1 to F5.
    {"O", 0, 'P', kAny, &kF1, 0, 0},
    {"O", 0, 'Q', kAny, &kF2, 0, 0},
    {"O", 0, 'R', kAny, &kF3, 0, 0},
    {"O", 0, 'S', kAny, &kF4, 0, 0},
    {"[", 0, 'P', kAny, &kF1, 0, 0},
    {"[", 0, 'Q', kAny, &kF2, 0, 0},
    {"[", 0, 'R', kAny, &kF3, 0, 0},
    {"[", 0, 'S', kAny, &kF4, 0, 0},
    {"[", 11, '~', kAny, &kF1, 0, 0},
    {"[", 12, '~', kAny, &kF2, 0, 0},
    {"[", 13, '~', kAny, &kF3, 0, 0},
    {"[", 14, '~', kAny, &kF4, 0, 0},
    {"[[", 0, 'A', kAny, &kF1, 0, 0},
    {"[[", 0, 'B', kAny, &kF2, 0, 0},
    {"[[", 0, 'C', kAny, &kF3, 0, 0},
    {"[[", 0, 'D', kAny, &kF4, 0, 0},
    {"[[", 0, 'E', kAny, &kF5, 0, 0},
    // F5 to F10: CSI 15~ 17~ 18~ 19~ 20~ 21~ everywhere.
    {"[", 15, '~', kAny, &kF5, 0, 0},
    {"[", 17, '~', kAny, &kF6, 0, 0},
    {"[", 18, '~', kAny, &kF7, 0, 0},
    {"[", 19, '~', kAny, &kF8, 0, 0},
    {"[", 20, '~', kAny, &kF9, 0, 0},
    {"[", 21, '~', kAny, &kF10, 0, 0},
    // CSI 23~ and 24~: F11 and F12 on xterm and the Linux console. rxvt
    // sends them for F11 and F12 and also for Shift-F1 and Shift-F2 (its
    // Shift adds ten to a function key), and marks Shift-F11 and Shift-F12
    // by its own final byte instead.
    {"[", 23, '~', kX | kL, &kF11, 0, 0},
    {"[", 24, '~', kX | kL, &kF12, 0, 0},
    {"[", 23, '~', kR, &kF1, kShift, 0},
    {"[", 24, '~', kR, &kF2, kShift, 0},
    {"[", 23, '$', kAny, &kF11, kShift, 0},
    {"[", 24, '$', kAny, &kF12, kShift, 0},
    {"[", 23, '^', kAny, &kF11, kCtrl, 0},
    {"[", 24, '^', kAny, &kF12, kCtrl, 0},
    {"[", 23, '@', kAny, &kF11, kCtrl | kShift, 0},
    {"[", 24, '@', kAny, &kF12, kCtrl | kShift, 0},
    // CSI 25~ to 34~, the VT220's F13 to F20: Shift-F1 to Shift-F8 on xterm
    // and the Linux console, Shift-F3 to Shift-F10 on rxvt.
    {"[", 25, '~', kX | kL, &kF1, kShift, 0},
    {"[", 26, '~', kX | kL, &kF2, kShift, 0},
    {"[", 28, '~', kX | kL, &kF3, kShift, 0},
    {"[", 29, '~', kX | kL, &kF4, kShift, 0},
    {"[", 31, '~', kX | kL, &kF5, kShift, 0},
    {"[", 32, '~', kX | kL, &kF6, kShift, 0},
    {"[", 33, '~', kX | kL, &kF7, kShift, 0},
    {"[", 34, '~', kX | kL, &kF8, kShift, 0},
    {"[", 25, '~', kR, &kF3, kShift, 0},
    {"[", 26, '~', kR, &kF4, kShift, 0},
    {"[", 28, '~', kR, &kF5, kShift, 0},
    {"[", 29, '~', kR, &kF6, kShift, 0},
    {"[", 31, '~', kR, &kF7, kShift, 0},
    {"[", 32, '~', kR, &kF8, kShift, 0},
    {"[", 33, '~', kR, &kF9, kShift, 0},
    {"[", 34, '~', kR, &kF10, kShift, 0},
    // The keypad in application keypad mode (SS3 j to y, M for Enter), on
    // every terminal that has the mode.
    {"O", 0, 'M', kAny, nullptr, 0, '\r'},
    {"O", 0, 'X', kAny, nullptr, 0, '='},
    {"O", 0, 'j', kAny, nullptr, 0, '*'},
    {"O", 0, 'k', kAny, nullptr, 0, '+'},
    {"O", 0, 'l', kAny, nullptr, 0, ','},
    {"O", 0, 'm', kAny, nullptr, 0, '-'},
    {"O", 0, 'n', kAny, nullptr, 0, '.'},
    {"O", 0, 'o', kAny, nullptr, 0, '/'},
    {"O", 0, 'p', kAny, nullptr, 0, '0'},
    {"O", 0, 'q', kAny, nullptr, 0, '1'},
    {"O", 0, 'r', kAny, nullptr, 0, '2'},
    {"O", 0, 's', kAny, nullptr, 0, '3'},
    {"O", 0, 't', kAny, nullptr, 0, '4'},
    {"O", 0, 'u', kAny, nullptr, 0, '5'},
    {"O", 0, 'v', kAny, nullptr, 0, '6'},
    {"O", 0, 'w', kAny, nullptr, 0, '7'},
    {"O", 0, 'x', kAny, nullptr, 0, '8'},
    {"O", 0, 'y', kAny, nullptr, 0, '9'},
};

// rxvt's final bytes for held keys on the numbered keys, for the numbers
// that the table does not give a form of their own.
constexpr struct {
  char final_byte;
  uint8_t held;
} kRxvtFinals[] = {{'$', kShift}, {'^', kCtrl}, {'@', kCtrl | kShift}};

std::string Extended(uint8_t scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

DecodedKey Take(size_t consumed, std::string key) { return {consumed, std::move(key), false}; }
DecodedKey Unknown(size_t consumed) { return Take(consumed, Extended(kUnknownKeyScanCode)); }
DecodedKey Dropped(size_t consumed) { return {consumed, "", true}; }
DecodedKey NeedMore() { return {}; }

std::optional<uint8_t> AltScanCode(char c) {
  if (c == 0x7F || c == 0x08) return pc::kAltBackspace;
  if (c == '\r') return pc::kAltEnter;
  for (const pc::AltRow& row : pc::kAltRows) {
    for (std::string_view keys : {row.plain, row.shifted}) {
      if (size_t i = keys.find(c); i != std::string_view::npos)
        return static_cast<uint8_t>(row.first + i);
    }
  }
  return std::nullopt;
}

uint8_t ScanCode(const pc::Key& key, uint8_t held) {
  if (held & (kAlt | kMeta)) return key.alt;
  if (held & kCtrl) return key.ctrl;
  if (held & kShift) return key.shift;
  return key.plain;
}

const Form* FindForm(std::string_view introducer, int number, char final_byte, uint8_t family) {
  for (const Form& form : kForms) {
    if (form.introducer == introducer && form.number == number && form.final_byte == final_byte &&
        (form.families & family) != 0)
      return &form;
  }
  return nullptr;
}

// Semicolon-separated decimal parameters; none for anything else (private
// markers, runaway numbers).
std::optional<std::vector<int>> Parameters(std::string_view text) {
  std::vector<int> values;
  if (text.empty()) return values;
  int value = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ';') {
      values.push_back(value);
      value = 0;
    } else if (text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + (text[i] - '0');
      if (value > 9999) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return values;
}

// xterm's modifier parameter: 1 plus the held keys' bits; 0 or left out
// for none.
std::optional<uint8_t> Held(int parameter) {
  if (parameter <= 1) return uint8_t{0};
  if (parameter > 16) return std::nullopt;
  return static_cast<uint8_t>(parameter - 1);
}

// A character typed on a UTF-8 terminal, as its code page 437 byte. Broken
// UTF-8 and characters the code page lacks are dropped, each with a beep.
DecodedKey DecodeTypedUtf8(std::string_view bytes, bool timed_out) {
  Utf8Character typed = DecodeUtf8(bytes);
  if (typed.cut_short) return timed_out ? Dropped(typed.length) : NeedMore();
  if (!typed.valid) {
    // A byte that starts no sequence goes with the continuations after it.
    size_t n = typed.length;
    auto lead = static_cast<uint8_t>(bytes[0]);
    if (lead < 0xC2 || lead > 0xF4)
      while (n < bytes.size() && IsUtf8Continuation(static_cast<uint8_t>(bytes[n]))) ++n;
    return Dropped(n);
  }
  std::optional<uint8_t> cp437 = UnicodeToCp437(typed.code_point);
  // The page's glyphs for control codes are not typed text: a typed ♥
  // must not be Ctrl+C.
  if (!cp437 || *cp437 < 0x20) return Dropped(typed.length);
  return Take(typed.length, std::string(1, static_cast<char>(*cp437)));
}

// A character typed on a terminal of one byte a character.
DecodedKey DecodeOneByte(uint8_t byte, Charset charset) {
  std::optional<uint8_t> cp437 = Cp437OfTyped(byte, charset);
  if (!cp437 || *cp437 < 0x20) return Dropped(1);
  return Take(1, std::string(1, static_cast<char>(*cp437)));
}

bool InRange(char c, char low, char high) { return c >= low && c <= high; }

}  // namespace

DecodedKey KeyDecoder::Decode(std::string_view bytes, host::milliseconds waited) {
  if (bytes.empty()) return NeedMore();
  bool timed_out = waited >= kEscapeTimeout;
  uint8_t first = static_cast<uint8_t>(bytes[0]);
  DecodedKey result;
  if (first == '\n' && raw_terminal_) {
    result = Take(1, "\n");
  } else if (first == '\n' && after_cr_) {
    result = Take(1, "");
  } else if (first == '\r' || first == '\n') {
    result = Take(1, "\r");
  } else if (first == 0x7F || first == 0x08) {
    result = Take(1, "\b");
  } else if (first == 0) {
    result = Take(1, Extended(pc::kNulScanCode));
  } else if (first == 0x1B) {
    result = DecodeEscape(bytes, timed_out);
  } else if (first < 0x80) {
    result = Take(1, std::string(1, static_cast<char>(first)));
  } else if (charset_ == Charset::kUtf8) {
    result = DecodeTypedUtf8(bytes, timed_out);
  } else {
    result = DecodeOneByte(first, charset_);
  }
  if (result.consumed > 0) after_cr_ = first == '\r';
  return result;
}

DecodedKey KeyDecoder::DecodeEscape(std::string_view bytes, bool timed_out) const {
  if (bytes.size() == 1) return timed_out ? Take(1, "\x1b") : NeedMore();
  char second = bytes[1];
  if (second == '[' || second == 'O') return DecodeSequence(bytes, timed_out, false);
  if (second == 0x1B) {
    // ESC ESC and a sequence: the key with Alt (rxvt, and xterm's
    // metaSendsEscape). Otherwise two Escapes typed quickly.
    if (bytes.size() == 2) return timed_out ? Take(1, "\x1b") : NeedMore();
    if (bytes[2] == '[' || bytes[2] == 'O') {
      DecodedKey key = DecodeSequence(bytes.substr(1), timed_out, true);
      if (key.consumed > 0) ++key.consumed;
      return key;
    }
    return Take(1, "\x1b");
  }
  if (std::optional<uint8_t> alt = AltScanCode(second)) return Take(2, Extended(*alt));
  // Escape, then a key that has no Alt form: both keys, in turn.
  return Take(1, "\x1b");
}

// `bytes` start with ESC and the introducer [ or O.
DecodedKey KeyDecoder::DecodeSequence(std::string_view bytes, bool timed_out, bool alt) const {
  const uint8_t family = static_cast<uint8_t>(1 << static_cast<int>(keys_));
  const bool csi = bytes[1] == '[';
  if (bytes.size() == 2) {
    // ESC [ or ESC O and nothing more: Alt with [ or O.
    return timed_out ? Take(2, Extended(*AltScanCode(bytes[1]))) : NeedMore();
  }
  std::string_view introducer = csi ? "[" : "O";
  size_t i = 2;
  if (csi && bytes[2] == '[') {
    introducer = "[[";
    i = 3;
  }
  size_t parameters_start = i;
  // CSI: parameter bytes, intermediate bytes, a final byte; rxvt's $ ends a
  // sequence too. SS3: digits and semicolons, then the final byte.
  while (i < bytes.size() && introducer != "[[" &&
         (csi ? InRange(bytes[i], 0x30, 0x3F) : (InRange(bytes[i], '0', '9') || bytes[i] == ';')))
    ++i;
  size_t parameters_end = i;
  while (csi && introducer != "[[" && i < bytes.size() && InRange(bytes[i], 0x20, 0x2F) &&
         bytes[i] != '$')
    ++i;
  if (i == bytes.size()) return timed_out ? Unknown(i) : NeedMore();
  char final_byte = bytes[i];
  if (!InRange(final_byte, 0x40, 0x7E) && !(csi && final_byte == '$')) return Unknown(i);
  size_t consumed = i + 1;
  if (parameters_end != i) return Unknown(consumed);  // intermediates: no key of ours

  std::optional<std::vector<int>> parameters =
      Parameters(bytes.substr(parameters_start, parameters_end - parameters_start));
  if (!parameters) return Unknown(consumed);
  int number = 0;
  int modifier = 0;
  bool numbered = final_byte == '~' || final_byte == '$' || final_byte == '^' ||
                  (final_byte == '@' && !parameters->empty());
  if (numbered) {
    if (parameters->empty()) return Unknown(consumed);
    number = (*parameters)[0];
    if (parameters->size() > 2) return Unknown(consumed);
    if (parameters->size() == 2) modifier = (*parameters)[1];
  } else {
    // ESC[1;2A, ESCO1;2P; older xterms sent the modifier alone (ESCO2P).
    if (parameters->size() > 2) return Unknown(consumed);
    if (!parameters->empty()) modifier = parameters->back();
  }
  std::optional<uint8_t> held = Held(modifier);
  if (!held) return Unknown(consumed);
  if (alt) *held |= kAlt;

  const Form* form = FindForm(introducer, number, final_byte, family);
  if (!form && numbered && final_byte != '~') {
    for (const auto& rxvt : kRxvtFinals) {
      if (rxvt.final_byte != final_byte) continue;
      form = FindForm(introducer, number, '~', family);
      *held |= rxvt.held;
      break;
    }
  }
  if (!form) return Unknown(consumed);
  if (!form->key)
    return *held ? Unknown(consumed) : Take(consumed, std::string(1, form->character));
  return Take(consumed, Extended(ScanCode(*form->key, *held | form->held)));
}

}  // namespace vella
