// What the program knows of the terminal it talks to, read once from the
// environment at the start of the run: TERM, the locale and NO_COLOR, and
// the board's charset setting. The key decoder and the renderer are handed
// it.
#ifndef VELLA_HOST_TERMINAL_PROFILE_H_
#define VELLA_HOST_TERMINAL_PROFILE_H_

#include <optional>
#include <string_view>

namespace vella::host {

// Where terminals send different sequences for the same key, the family
// decides; everything that is not rxvt or the Linux console is taken to
// speak as xterm does.
enum class TerminalFamily { kXterm, kRxvt, kLinux };

// How characters travel between the program and the terminal. Every encoding
// but UTF-8 is one byte a character.
enum class Charset {
  kUtf8,
  kLatin1,  // ISO-8859-1
  kLatin9,  // ISO-8859-15
  kAscii,
  kCp437,  // the PC's own bytes
};

struct TerminalProfile {
  TerminalFamily family = TerminalFamily::kXterm;
  // TERM=linux: bold is its bright, cursor shapes and the bell's pitch by
  // its own sequences.
  bool linux_console = false;
  // A terminal without colour, or NO_COLOR: the line editor's cursor shapes
  // are those of a monochrome display.
  bool monochrome = false;
  // NO_COLOR set and not empty: no colour sequences at all.
  bool no_color = false;
  // An erase fills the cells with the current background colour. Without it
  // (GNU screen) they take the terminal's default one.
  bool background_color_erase = true;
  Charset charset = Charset::kUtf8;
  // Keys come from a terminal in raw mode: Enter is CR, and LF is Ctrl+J.
  bool keyboard_is_terminal = false;
};

// The profile the environment describes: `environment` holds NAME=value
// entries up to a null one, as environ does. `chosen` (the board's
// VELLAMORINTH_CHARSET) wins over the locale's charset.
TerminalProfile DescribeTerminal(const char* const* environment,
                                 std::optional<Charset> chosen = std::nullopt);

// A charset by one of its names, without regard to case or punctuation
// ("UTF-8", "utf8"); none for an unknown or empty name.
std::optional<Charset> CharsetNamed(std::string_view name);

}  // namespace vella::host

#endif  // VELLA_HOST_TERMINAL_PROFILE_H_
