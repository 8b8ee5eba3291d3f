#include "host/terminal_profile.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "host/letter_case.h"

namespace vella::host {
namespace {

// The variables that describe the terminal, empty when not set. One pass
// over the environment: this runs on every call the board takes.
enum Variable { kTerm, kNoColor, kLcAll, kLcCtype, kLang, kVariableCount };
constexpr std::string_view kVariableNames[kVariableCount] = {"TERM", "NO_COLOR", "LC_ALL",
                                                             "LC_CTYPE", "LANG"};
using Variables = std::array<std::string_view, kVariableCount>;

// Most entries are told apart from all of those by their first letter
// (bench/run: 300 instructions fewer in its environment of two variables,
// 1,650 in a shell's forty).
constexpr std::array<bool, 256> kFirstLetters = [] {
  std::array<bool, 256> first{};
  for (std::string_view name : kVariableNames) first[static_cast<unsigned char>(name[0])] = true;
  return first;
}();

Variables Read(const char* const* environment) {
  Variables values;
  bool seen[kVariableCount] = {};
  for (; *environment != nullptr; ++environment) {
    const char* entry = *environment;
    if (!kFirstLetters[static_cast<unsigned char>(entry[0])]) continue;
    for (size_t i = 0; i < kVariableCount; ++i) {
      // The first of two entries of one name is the one getenv() finds.
      std::string_view name = kVariableNames[i];
      if (entry[0] != name[0] || seen[i]) continue;
      size_t n = 1;
      while (n < name.size() && entry[n] == name[n]) ++n;
      if (n < name.size() || entry[n] != '=') continue;
      values[i] = entry + n + 1;
      seen[i] = true;
      break;
    }
  }
  return values;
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

std::optional<Charset> CharsetNamed(std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::string key;
  for (char c : name) {
    if (IsLetterAtoZ(c) || (c >= '0' && c <= '9')) key += UpperAtoZ(c);
  }
  if (key == "UTF8") return Charset::kUtf8;
  if (key == "ISO88591" || key == "LATIN1") return Charset::kLatin1;
  if (key == "ISO885915" || key == "LATIN9") return Charset::kLatin9;
  if (key == "ASCII" || key == "USASCII" || key == "ANSIX341968") return Charset::kAscii;
  if (key == "CP437" || key == "IBM437") return Charset::kCp437;
  return std::nullopt;
}

TerminalProfile DescribeTerminal(const char* const* environment, std::optional<Charset> chosen) {
  Variables variables = Read(environment);
  TerminalProfile profile;
  std::string_view term = variables[kTerm];
  profile.family = FamilyOfTerm(term);
  profile.no_color = !variables[kNoColor].empty();
  profile.monochrome = profile.no_color || (!term.empty() && IsColourless(term));
  profile.background_color_erase = ErasesWithBackground(term);

  if (chosen) {
    profile.charset = *chosen;
  } else {
    // The locale's character type, as the C library would choose it; with
    // none set (a daemon's empty environment) most likely a UTF-8 terminal.
    for (std::string_view locale : {variables[kLcAll], variables[kLcCtype], variables[kLang]}) {
      if (!locale.empty()) {
        profile.charset = CharsetOfLocale(locale);
        break;
      }
    }
  }
  return profile;
}

}  // namespace vella::host
