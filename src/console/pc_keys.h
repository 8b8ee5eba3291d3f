// The PC keyboard's codes, as the program sees keys: an ordinary key is its
// character, an extended key NUL and a scan code. Every part that names a
// key takes its code from here.
#ifndef VELLA_CONSOLE_PC_KEYS_H_
#define VELLA_CONSOLE_PC_KEYS_H_

#include <cstdint>
#include <string_view>

namespace vella::pc {

// Characters of the keys that edit and end a reply.
inline constexpr char kCtrlC = 3;  // Ctrl+Break too
inline constexpr char kBackspace = 8;
inline constexpr char kTab = 9;
inline constexpr char kEnter = 13;
inline constexpr char kEscape = 27;

// An extended key's scan codes alone and with Shift, Ctrl or Alt held.
struct Key {
  uint8_t plain, shift, ctrl, alt;
};

inline constexpr Key kF1{59, 84, 94, 104}, kF2{60, 85, 95, 105}, kF3{61, 86, 96, 106},
    kF4{62, 87, 97, 107}, kF5{63, 88, 98, 108}, kF6{64, 89, 99, 109}, kF7{65, 90, 100, 110},
    kF8{66, 91, 101, 111}, kF9{67, 92, 102, 112}, kF10{68, 93, 103, 113}, kF11{133, 135, 137, 139},
    kF12{134, 136, 138, 140};
inline constexpr Key kHome{71, 71, 119, 151}, kUp{72, 72, 141, 152}, kPgUp{73, 73, 132, 153},
    kLeft{75, 75, 115, 155}, kRight{77, 77, 116, 157}, kEnd{79, 79, 117, 159},
    kDown{80, 80, 145, 160}, kPgDn{81, 81, 118, 161}, kInsert{82, 82, 146, 162},
    kDelete{83, 83, 147, 163}, kBackTab{15, 15, 148, 165};

// Scan codes of keys that are extended only with Alt, and of the NUL key
// (Ctrl+@, Ctrl+2).
inline constexpr uint8_t kAltBackspace = 14;
inline constexpr uint8_t kAltEnter = 28;
inline constexpr uint8_t kNulScanCode = 3;

// Alt with a key of the main block: the rows of the US layout, each key's
// character alone and with Shift, and the scan code of the row's first key.
struct AltRow {
  std::string_view plain, shifted;
  uint8_t first;
};
inline constexpr AltRow kAltRows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 120},
    {"qwertyuiop[]", "QWERTYUIOP{}", 16},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 43},
};

}  // namespace vella::pc

#endif  // VELLA_CONSOLE_PC_KEYS_H_
