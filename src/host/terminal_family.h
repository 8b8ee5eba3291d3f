// The terminal families, one row each: the TERM names that say a terminal is
// one, the key forms it sends, and what its output needs (colours, cursor
// shapes, the bell's pitch, whether it answers a query of its cursor style,
// whether an erase fills with the current background). A TERM no row names
// is taken to be an xterm, as nearly every terminal emulator now is.
#ifndef VELLA_HOST_TERMINAL_FAMILY_H_
#define VELLA_HOST_TERMINAL_FAMILY_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vella::host {

enum class TerminalFamily : uint8_t { kXterm, kRxvt, kLinux, kScreen };

// How the PC's 16 colours are asked for.
enum class ColourForm : uint8_t {
  kBrightByNinety,  // 90-97 for a bright foreground
  kBoldIsBright,    // no 90-97: bold is the bright foreground
};

// How the line editor's cursor is shaped.
enum class CursorForm : uint8_t {
  kStyle,        // ESC [ n SP q, the terminal's own style given back by asking
  kConsoleSize,  // ESC [ ? n c, the Linux console's sizes
};

struct TerminalFamilyRow {
  TerminalFamily family;
  std::string_view name;
  // TERM names: a name, or with a trailing '*' a beginning ("linux-*").
  std::array<std::string_view, 3> terms;
  // The family whose key sequences it sends.
  TerminalFamily keys;
  ColourForm colours;
  CursorForm cursor;
  bool bell_tone;  // takes a pitch and a length for its bell
  // Answers a query of its cursor style (the Linux console and GNU screen
  // do not: the run would wait for nothing).
  bool answers_cursor_style;
  // An erase fills the cells with the current background colour; a TERM
  // that holds "-bce" says it does whatever its family.
  bool background_color_erase;
};

inline constexpr TerminalFamilyRow kTerminalFamilies[] = {
    {.family = TerminalFamily::kXterm,
     .name = "xterm",
     .terms = {},
     .keys = TerminalFamily::kXterm,
     .colours = ColourForm::kBrightByNinety,
     .cursor = CursorForm::kStyle,
     .bell_tone = false,
     .answers_cursor_style = true,
     .background_color_erase = true},
    {.family = TerminalFamily::kRxvt,
     .name = "rxvt",
     .terms = {"rxvt*", "urxvt*", "Eterm*"},
     .keys = TerminalFamily::kRxvt,
     .colours = ColourForm::kBrightByNinety,
     .cursor = CursorForm::kStyle,
     .bell_tone = false,
     .answers_cursor_style = true,
     .background_color_erase = true},
    {.family = TerminalFamily::kLinux,
     .name = "linux",
     .terms = {"linux", "linux-*"},
     .keys = TerminalFamily::kLinux,
     .colours = ColourForm::kBoldIsBright,
     .cursor = CursorForm::kConsoleSize,
     .bell_tone = true,
     .answers_cursor_style = false,
     .background_color_erase = true},
    // GNU screen: xterm's keys, and an erase to the default background
    // unless its bce option is on (its -bce names).
    {.family = TerminalFamily::kScreen,
     .name = "screen",
     .terms = {"screen", "screen-*", "screen.*"},
     .keys = TerminalFamily::kXterm,
     .colours = ColourForm::kBrightByNinety,
     .cursor = CursorForm::kStyle,
     .bell_tone = false,
     .answers_cursor_style = true,
     .background_color_erase = false},
};
inline constexpr size_t kTerminalFamilyCount = std::size(kTerminalFamilies);
// Indexed by the enum.
static_assert([] {
  for (size_t i = 0; i < kTerminalFamilyCount; ++i) {
    if (kTerminalFamilies[i].family != static_cast<TerminalFamily>(i)) return false;
  }
  return true;
}());

inline const TerminalFamilyRow& FamilyRow(TerminalFamily family) {
  return kTerminalFamilies[static_cast<size_t>(family)];
}

// The TERM names of the table by their first letter, as bits: name k of row
// r is bit r * 3 + k.
constexpr std::array<uint16_t, 256> TermNamesByFirstLetter() {
  std::array<uint16_t, 256> names{};
  for (size_t r = 0; r < kTerminalFamilyCount; ++r) {
    for (size_t k = 0; k < 3; ++k) {
      const std::string_view& name = kTerminalFamilies[r].terms[k];
      if (name.empty()) continue;
      size_t letter = static_cast<unsigned char>(name.front());
      names[letter] = static_cast<uint16_t>(names[letter] | 1u << (r * 3 + k));
    }
  }
  return names;
}
inline constexpr std::array<uint16_t, 256> kTermNamesByFirstLetter = TermNamesByFirstLetter();
static_assert(kTerminalFamilyCount * 3 <= 16);

// The family TERM names; xterm's for a TERM no row names. This runs on
// every call: only the names that begin with TERM's letter are compared.
inline TerminalFamily FamilyOfTerm(std::string_view term) {
  if (term.empty()) return TerminalFamily::kXterm;
  for (unsigned names = kTermNamesByFirstLetter[static_cast<unsigned char>(term[0])]; names != 0;
       names &= names - 1) {
    int bit = std::countr_zero(names);
    const TerminalFamilyRow& row = kTerminalFamilies[bit / 3];
    std::string_view name = row.terms[bit % 3];
    if (name.back() == '*' ? term.starts_with(name.substr(0, name.size() - 1)) : term == name)
      return row.family;
  }
  return TerminalFamily::kXterm;
}

}  // namespace vella::host

#endif  // VELLA_HOST_TERMINAL_FAMILY_H_
