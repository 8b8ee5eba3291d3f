#include "host/terminal_profile.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vella::host {
namespace {

// A variable that is set and not empty.
std::string_view Value(const std::function<const char*(const char*)>& variable, const char* name) {
  const char* value = variable(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

TerminalFamily FamilyOfTerm(std::string_view term) {
  if (term.starts_with("rxvt") || term.starts_with("urxvt") || term.starts_with("Eterm"))
    return TerminalFamily::kRxvt;
  if (term == "linux" || term.starts_with("linux-")) return TerminalFamily::kLinux;
  return TerminalFamily::kXterm;
}

bool IsColourless(std::string_view term) {
  static constexpr std::array<std::string_view, 6> kColourless = {"dumb",  "vt52",  "vt100",
                                                                  "vt102", "vt220", "vt320"};
  if (std::find(kColourless.begin(), kColourless.end(), term) != kColourless.end()) return true;
  return term.ends_with("-mono") || term.ends_with("-m");
}

// GNU screen erases to the default background unless its bce option is on,
// which its -bce names announce. Every other family known here (xterm and
// VTE, rxvt, tmux, the Linux console, konsole, PuTTY) fills with the current
// one.
bool ErasesWithBackground(std::string_view term) {
  bool screen = term == "screen" || term.starts_with("screen-") || term.starts_with("screen.");
  return !screen || term.find("-bce") != std::string_view::npos;
}

// A charset's name without case or punctuation: "UTF-8", "utf8" and "Utf_8"
// are one name.
std::optional<Charset> CharsetNamed(std::string_view name) {
  std::string key;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') key += static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key += c;
  }
  if (key == "utf8") return Charset::kUtf8;
  if (key == "iso88591" || key == "latin1") return Charset::kLatin1;
  if (key == "iso885915" || key == "latin9") return Charset::kLatin9;
  if (key == "ascii" || key == "usascii" || key == "ansix341968") return Charset::kAscii;
  if (key == "cp437" || key == "ibm437") return Charset::kCp437;
  return std::nullopt;
}

// The codeset a locale name carries (language_TERRITORY.codeset@modifier).
// A locale that names none, C and POSIX included, is taken as ASCII: a
// character of one byte is right on every 8-bit terminal.
Charset CharsetOfLocale(std::string_view locale) {
  size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return Charset::kAscii;
  std::string_view codeset = locale.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::optional<Charset> charset = CharsetNamed(codeset);
  return charset && *charset != Charset::kCp437 ? *charset : Charset::kAscii;
}

}  // namespace

TerminalProfile DescribeTerminal(const std::function<const char*(const char*)>& variable) {
  TerminalProfile profile;
  std::string_view term = Value(variable, "TERM");
  profile.family = FamilyOfTerm(term);
  profile.linux_console = term == "linux";
  profile.no_color = !Value(variable, "NO_COLOR").empty();
  profile.monochrome = profile.no_color || (!term.empty() && IsColourless(term));
  profile.background_color_erase = ErasesWithBackground(term);

  if (std::optional<Charset> chosen = CharsetNamed(Value(variable, "VELLAMORINTH_CHARSET"))) {
    profile.charset = *chosen;
  } else {
    // The locale's character type, as the C library would choose it; with
    // none set (a daemon's empty environment) most likely a UTF-8 terminal.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      if (std::string_view locale = Value(variable, name); !locale.empty()) {
        profile.charset = CharsetOfLocale(locale);
        break;
      }
    }
  }
  return profile;
}

}  // namespace vella::host
