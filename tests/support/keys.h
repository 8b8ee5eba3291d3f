// What an xterm sends for the editing keys, for tests that type them.
#ifndef VELLA_TESTS_SUPPORT_KEYS_H_
#define VELLA_TESTS_SUPPORT_KEYS_H_

namespace vella::testing {

inline constexpr char kUp[] = "\x1b[A";
inline constexpr char kDown[] = "\x1b[B";
inline constexpr char kRight[] = "\x1b[C";
inline constexpr char kLeft[] = "\x1b[D";
inline constexpr char kHome[] = "\x1b[H";
inline constexpr char kEnd[] = "\x1b[F";
inline constexpr char kInsert[] = "\x1b[2~";
inline constexpr char kDelete[] = "\x1b[3~";
inline constexpr char kShiftTab[] = "\x1b[Z";
inline constexpr char kBackspace[] = "\x7f";

}  // namespace vella::testing

#endif  // VELLA_TESTS_SUPPORT_KEYS_H_
