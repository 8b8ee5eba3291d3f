// What a program knows of the terminal it talks to, read once from the
// environment at its start: TERM, the locale and NO_COLOR, and the board's
// VELLAMORINTH_CHARSET setting. The run hands it to the key decoder and the
// renderer, the companion to what it prints; nothing else reads TERM,
// NO_COLOR or the locale.
#ifndef VELLA_HOST_TERMINAL_PROFILE_H_
#define VELLA_HOST_TERMINAL_PROFILE_H_

#include <optional>
#include <string_view>

#include "host/terminal_family.h"
#include "text/charset.h"

namespace vella::host {

struct TerminalProfile {
  TerminalFamily family = TerminalFamily::kXterm;  // its row: terminal_family.h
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

// The charset a name stands for, without regard to case or punctuation
// ("UTF-8", "utf8", "latin1", "cp437"); none for an empty or unknown name.
std::optional<Charset> CharsetNamed(std::string_view name);
// The name VELLAMORINTH_CHARSET takes for `charset`.
std::string_view CharsetName(Charset charset);

}  // namespace vella::host

#endif  // VELLA_HOST_TERMINAL_PROFILE_H_
