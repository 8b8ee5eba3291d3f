#include "host/terminal_profile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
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

// Most entries are told apart from all of those by their first two letters
// (LD_, LOGNAME and LINES from the three L ones), and the rest are compared
// only with the names that begin so. bench/run: the first letter alone saved
// 300 instructions in its environment, 1,650 in a shell's forty; the second
// letter and the masks 200 more in its environment as valgrind passes it on
// (seven variables, two of them LD_ ones).
using Candidates = std::array<uint8_t, 256>;  // by a letter: the variables with it there
constexpr Candidates CandidatesByLetter(size_t position) {
  Candidates candidates{};
  for (size_t i = 0; i < kVariableCount; ++i)
    candidates[static_cast<unsigned char>(kVariableNames[i][position])] |= 1u << i;
  return candidates;
}
constexpr Candidates kByFirstLetter = CandidatesByLetter(0);
constexpr Candidates kBySecondLetter = CandidatesByLetter(1);

Variables Read(const char* const* environment) {
  Variables values;
  // The first of two entries of one name is the one getenv() finds.
  unsigned unseen = (1u << kVariableCount) - 1;
  for (; *environment != nullptr; ++environment) {
    const char* entry = *environment;
    unsigned candidates = kByFirstLetter[static_cast<unsigned char>(entry[0])] & unseen;
    if (candidates == 0) continue;  // before the second letter: "" has none
    candidates &= kBySecondLetter[static_cast<unsigned char>(entry[1])];
    for (; candidates != 0; candidates &= candidates - 1) {
      int i = std::countr_zero(candidates);
      // Up to the name's end or the first byte that differs (the entry's
      // end among them); a loop of unknown length, which is not unrolled.
      const char* name = kVariableNames[i].data();
      const char* at = entry;
      while (*name != '\0' && *at == *name) ++name, ++at;
      if (*name != '\0' || *at != '=') continue;
      values[i] = at + 1;
      unseen &= ~(1u << i);
      break;
    }
  }
  return values;
}

bool IsColourless(std::string_view term) {
  static constexpr std::array<std::string_view, 6> kColourless = {"dumb",  "vt52",  "vt100",
                                                                  "vt102", "vt220", "vt320"};
  if (std::find(kColourless.begin(), kColourless.end(), term) != kColourless.end()) return true;
  return term.ends_with("-mono") || term.ends_with("-m");
}

// Where the family erases to the default background (GNU screen), a -bce
// name says its bce option is on.
bool ErasesWithBackground(const TerminalFamilyRow& row, std::string_view term) {
  return row.background_color_erase || term.find("-bce") != std::string_view::npos;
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

namespace {

// Each charset's name as the settings write it, and the names a locale or a
// setting may give it, letters upper-cased and punctuation dropped.
struct CharsetNames {
  Charset charset;
  std::string_view shown;
  std::array<std::string_view, 3> keys;
};
constexpr CharsetNames kCharsetNames[] = {
    {Charset::kUtf8, "utf-8", {"UTF8"}},
    {Charset::kLatin1, "latin1", {"ISO88591", "LATIN1"}},
    {Charset::kLatin9, "latin9", {"ISO885915", "LATIN9"}},
    {Charset::kAscii, "ascii", {"ASCII", "USASCII", "ANSIX341968"}},
    {Charset::kCp437, "cp437", {"CP437", "IBM437"}},
};

}  // namespace

std::optional<Charset> CharsetNamed(std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::string key;
  for (char c : name) {
    if (IsLetterAtoZ(c) || (c >= '0' && c <= '9')) key += UpperAtoZ(c);
  }
  for (const CharsetNames& names : kCharsetNames) {
    for (std::string_view known : names.keys) {
      if (!known.empty() && key == known) return names.charset;
    }
  }
  return std::nullopt;
}

std::string_view CharsetName(Charset charset) {
  for (const CharsetNames& names : kCharsetNames) {
    if (names.charset == charset) return names.shown;
  }
  return "utf-8";
}

TerminalProfile DescribeTerminal(const char* const* environment, std::optional<Charset> chosen) {
  Variables variables = Read(environment);
  TerminalProfile profile;
  std::string_view term = variables[kTerm];
  profile.family = FamilyOfTerm(term);
  profile.no_color = !variables[kNoColor].empty();
  profile.monochrome = profile.no_color || (!term.empty() && IsColourless(term));
  profile.background_color_erase = ErasesWithBackground(FamilyRow(profile.family), term);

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
