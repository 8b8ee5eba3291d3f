#include "screen/display_codes.h"

#include <optional>

#include "console/console_state.h"
#include "host/letter_case.h"
#include "text/escape.h"

namespace vella {
namespace {

using Kind = DisplayToken::Kind;

constexpr std::string_view kAtClear = "@CLS@";
constexpr std::string_view kAtPause = "@PAUSE@";
constexpr std::string_view kLineEnd = "\r\n";

void AppendHexDigits(std::string& out, uint8_t attribute) {
  out += kHexDigits[attribute >> 4];
  out += kHexDigits[attribute & 15];
}

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

// How a format spells the tokens. `colour` gets the colour in effect (none:
// not known) and the one wanted.
struct Spelling {
  std::string_view clear{};
  std::string_view pause{};
  bool clear_resets_colour = false;
  // Every colour token written where it stands; otherwise a colour takes
  // effect where text follows, so a run of colour tokens costs one change and
  // a colour nothing is written in costs none.
  bool every_colour = false;
  // A NUL of the sysop's text (a bottom line never set) written as a blank:
  // only the @-code form's bytes are fixed, NUL bytes and all.
  bool nul_as_blank = false;
  void (*colour)(std::string& out, std::optional<uint8_t> shown, uint8_t wanted) = nullptr;
};

std::string Spell(const DisplayTokens& tokens, const Spelling& spelling) {
  std::string out;
  std::optional<uint8_t> wanted, shown;
  for (const DisplayToken& token : tokens) {
    switch (token.kind) {
      case Kind::kText:
      case Kind::kSysopText:
        if (token.text.empty()) break;
        if (wanted && wanted != shown && spelling.colour) {
          spelling.colour(out, shown, *wanted);
          shown = wanted;
        }
        if (spelling.nul_as_blank && token.kind == Kind::kSysopText) {
          for (char c : token.text) out += c == '\0' ? ' ' : c;
        } else {
          out += token.text;
        }
        break;
      case Kind::kLineEnd:
        out += kLineEnd;
        break;
      case Kind::kColour:
        wanted = token.attribute;
        if (spelling.every_colour) {
          spelling.colour(out, shown, *wanted);
          shown = wanted;
        }
        break;
      case Kind::kClear:
        out += spelling.clear;
        if (spelling.clear_resets_colour) shown.reset();
        break;
      case Kind::kPause:
        out += spelling.pause;
        break;
    }
  }
  return out;
}

void AppendAtColour(std::string& out, std::optional<uint8_t>, uint8_t attribute) {
  out += '@';
  AppendHexDigits(out, attribute);
  out += '@';
}

void AppendAnsiColour(std::string& out, std::optional<uint8_t>, uint8_t attribute) {
  int foreground = attribute & 0x0F, background = attribute >> 4;
  out += "\x1b[0";
  if (foreground & 8) out += ";1";
  if (background & 8) out += ";5";
  out += ";3";
  out += static_cast<char>('0' + AnsiColor(foreground & 7));
  out += ";4";
  out += static_cast<char>('0' + AnsiColor(background & 7));
  out += 'm';
}

// Only what differs from the colour in effect, which is not known before the
// first change. N is the only way back from bright; it also sets light grey
// on black.
void AppendCtrlAColour(std::string& out, std::optional<uint8_t> shown, uint8_t attribute) {
  constexpr char kForegrounds[] = "KRGYBMCW";
  auto code = [&](char c) {
    out += '\x01';
    out += c;
  };
  int foreground = attribute & 0x0F, background = (attribute >> 4) & 7;
  if (!shown || (*shown & 8) > (attribute & 8)) {
    code('N');
    shown = Attribute(7, 0);
  }
  if ((attribute & 8) && !(*shown & 8)) code('H');
  if ((foreground & 7) != (*shown & 7)) code(kForegrounds[AnsiColor(foreground & 7)]);
  if (background != ((*shown >> 4) & 7)) code(static_cast<char>('0' + AnsiColor(background)));
}

using CallerSees = DisplayFormatInfo::CallerSees;

// In the order of host's rows.
constexpr DisplayFormatInfo kFormats[] = {
    {DisplayFormat::kAt, AtCodeForm, CallerSees::kSysopCodesAct},
    {DisplayFormat::kAnsi, AnsiForm, CallerSees::kAsWritten},
    {DisplayFormat::kCtrlA, CtrlAForm, CallerSees::kAsWritten},
    {DisplayFormat::kPlain, PlainForm, CallerSees::kTextOnly},
};
static_assert([] {
  for (size_t i = 0; i < std::size(kFormats); ++i) {
    if (kFormats[i].format != host::kDisplayFormats[i].format) return false;
  }
  return std::size(kFormats) == host::kDisplayFormatCount;
}());

}  // namespace

std::optional<std::pair<DisplayToken, size_t>> AtCodeAt(std::string_view text) {
  auto starts_with = [&](std::string_view code) {
    return text.size() >= code.size() &&
           host::EqualsIgnoringCase(text.substr(0, code.size()), code);
  };
  if (starts_with(kAtClear)) return {{DisplayToken::Clear(), kAtClear.size()}};
  if (starts_with(kAtPause)) return {{DisplayToken::Pause(), kAtPause.size()}};
  if (text.size() >= 4 && text[0] == '@' && text[3] == '@') {
    std::optional<int> high = HexDigit(text[1]), low = HexDigit(text[2]);
    if (high && low) return {{DisplayToken::Colour(static_cast<uint8_t>(*high << 4 | *low)), 4}};
  }
  return std::nullopt;
}

std::span<const DisplayFormatInfo> DisplayFormats() { return kFormats; }

const DisplayFormatInfo& FormatInfo(DisplayFormat format) {
  return kFormats[static_cast<size_t>(format)];
}

std::string Encode(const DisplayTokens& tokens, DisplayFormat format) {
  return FormatInfo(format).encode(tokens);
}

DisplayTokens AsCallerSees(const DisplayTokens& tokens, DisplayFormat format) {
  CallerSees sees = FormatInfo(format).caller_sees;
  if (sees == CallerSees::kSysopCodesAct) return AtCodesActed(tokens);
  if (sees == CallerSees::kAsWritten) return tokens;
  DisplayTokens out;
  for (const DisplayToken& token : tokens) {
    if (token.kind == Kind::kText || token.kind == Kind::kSysopText || token.kind == Kind::kLineEnd)
      out.push_back(token);
  }
  return out;
}

std::string AnsiForm(const DisplayTokens& tokens) {
  return Spell(tokens, {.clear = "\x1b[0m\x1b[2J\x1b[1;1H",
                        .clear_resets_colour = true,
                        .nul_as_blank = true,
                        .colour = AppendAnsiColour}) +
         "\x1b[0m";
}

std::string CtrlAForm(const DisplayTokens& tokens) {
  return Spell(
      tokens,
      {.clear = "\x01L", .pause = "\x01P", .nul_as_blank = true, .colour = AppendCtrlAColour});
}

std::string PlainForm(const DisplayTokens& tokens) { return Spell(tokens, {.nul_as_blank = true}); }

std::string AtCodeForm(const DisplayTokens& tokens) {
  return Spell(
      tokens,
      {.clear = kAtClear, .pause = kAtPause, .every_colour = true, .colour = AppendAtColour});
}

DisplayTokens AtCodesActed(const DisplayTokens& tokens) {
  DisplayTokens out;
  for (const DisplayToken& token : tokens) {
    if (token.kind != Kind::kSysopText) {
      out.push_back(token);
      continue;
    }
    std::string_view text = token.text;
    std::string plain;
    for (size_t at = 0; at < text.size();) {
      if (auto code = AtCodeAt(text.substr(at))) {
        if (!plain.empty()) out.push_back(DisplayToken::Text(plain));
        plain.clear();
        out.push_back(code->first);
        at += code->second;
      } else {
        plain += text[at++];
      }
    }
    if (!plain.empty()) out.push_back(DisplayToken::Text(plain));
  }
  return out;
}

}  // namespace vella
