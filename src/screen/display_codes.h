// A display file as a sequence of tokens (text, colours, a clear, a pause),
// whatever codes the board reads them in, and the encoder of the @-code form.
#ifndef VELLA_SCREEN_DISPLAY_CODES_H_
#define VELLA_SCREEN_DISPLAY_CODES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The @-code form: @CLS@, @XY@ for a colour (background X, foreground Y, in
// upper-case hex digits), @PAUSE@, CR LF line ends; the sysop's text as it
// stands.
std::string AtCodeForm(const DisplayTokens& tokens);

// The @X-code form: @X and the two digits for a colour, @CLS@, CR LF line
// ends, no pause; the form libansilove draws pictures from.
std::string AtXCodeForm(const DisplayTokens& tokens);

// What a caller of a board reading the @-code form sees: the codes in the
// sysop's text read as the board reads them (@CLS@, @PAUSE@ and @XY@ in any
// letter case), the rest of it as text.
DisplayTokens AtCodesActed(const DisplayTokens& tokens);

}  // namespace vella

#endif  // VELLA_SCREEN_DISPLAY_CODES_H_
