// A display file as a sequence of tokens (text, colours, a clear, a pause),
// whatever codes the board reads them in, and the formats boards read.
#ifndef VELLA_SCREEN_DISPLAY_CODES_H_
#define VELLA_SCREEN_DISPLAY_CODES_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/display_format.h"

namespace vella {

struct DisplayToken {
  enum class Kind : uint8_t {
    kText,       // code page 437 characters
    kSysopText,  // the sysop's own text, as stored: in the @-code form its codes act
    kLineEnd,
    kColour,  // `attribute`, a PC text attribute
    kClear,
    kPause,
  };
  Kind kind;
  std::string text;       // kText and kSysopText
  uint8_t attribute = 0;  // kColour

  static DisplayToken Text(std::string_view text) { return {Kind::kText, std::string(text)}; }
  static DisplayToken SysopText(std::string_view text) {
    return {Kind::kSysopText, std::string(text)};
  }
  static DisplayToken LineEnd() { return {Kind::kLineEnd, {}}; }
  static DisplayToken Colour(uint8_t attribute) { return {Kind::kColour, {}, attribute}; }
  static DisplayToken Clear() { return {Kind::kClear, {}}; }
  static DisplayToken Pause() { return {Kind::kPause, {}}; }
  bool operator==(const DisplayToken&) const = default;
};

using DisplayTokens = std::vector<DisplayToken>;

// The display file formats of the board families: their names, extensions
// and code bytes are host/display_format.h's rows, how each is written and
// read these, in the same order.
using DisplayFormat = host::DisplayFormat;
using host::FindCodeByte;

struct DisplayFormatInfo {
  DisplayFormat format;
  std::string (*encode)(const DisplayTokens&);
  // What of the sysop's text a caller sees: as written, with its @ codes
  // acting (check warns of each), or only its text and line ends.
  enum class CallerSees : uint8_t { kAsWritten, kSysopCodesAct, kTextOnly } caller_sees;
};

std::span<const DisplayFormatInfo> DisplayFormats();
const DisplayFormatInfo& FormatInfo(DisplayFormat format);

// The display file's bytes for `tokens` in `format`: code page 437 text,
// CR LF line ends. Outside the @-code form a NUL byte of the sysop's text is
// written as a blank.
std::string Encode(const DisplayTokens& tokens, DisplayFormat format);

// What a caller of a board reading `format` sees: in the @-code form the
// codes of the sysop's text act (see AtCodesActed); in the plain form
// nothing but the text and line ends is left.
DisplayTokens AsCallerSees(const DisplayTokens& tokens, DisplayFormat format);

// The @-code form: @CLS@, @XY@ for a colour (background X, foreground Y, in
// upper-case hex digits), @PAUSE@, CR LF line ends; the sysop's text as it
// stands.
std::string AtCodeForm(const DisplayTokens& tokens);

// The ANSI form: ESC[0m ESC[2J ESC[1;1H for a clear, ESC[0;...m when the
// colour changes (1 for a bright foreground, 5 (blink) for a bright
// background), no pause, ESC[0m at the end.
std::string AnsiForm(const DisplayTokens& tokens);

// The Ctrl-A form: Ctrl-A and L for a clear, P for a pause, N (normal), H
// (bright), a foreground letter K R G Y B M C W or a background digit 0 to 7
// (ANSI's colour order) for what changes of the colour.
std::string CtrlAForm(const DisplayTokens& tokens);

// The text and the line ends alone.
std::string PlainForm(const DisplayTokens& tokens);

// What a caller of a board reading the @-code form sees: the codes in the
// sysop's text read as the board reads them (@CLS@, @PAUSE@ and @XY@ in any
// letter case), the rest of it as text.
DisplayTokens AtCodesActed(const DisplayTokens& tokens);
// The @ code that starts `text`, as AtCodesActed reads it, and its length;
// none when no code does.
std::optional<std::pair<DisplayToken, size_t>> AtCodeAt(std::string_view text);

}  // namespace vella

#endif  // VELLA_SCREEN_DISPLAY_CODES_H_
