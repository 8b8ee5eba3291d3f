#include "text/cp437.h"

#include <array>

#include "text/utf8.h"

namespace vella {
namespace {

// NUL shows as a blank; the rest of the control range shows its PC glyphs.
constexpr std::array<char32_t, 256> kGlyphs = {
    // 0x00
    U' ',
    U'☺',
    U'☻',
    U'♥',
    U'♦',
    U'♣',
    U'♠',
    U'•',
    U'◘',
    U'○',
    U'◙',
    U'♂',
    U'♀',
    U'♪',
    U'♫',
    U'☼',
    // 0x10
    U'►',
    U'◄',
    U'↕',
    U'‼',
    U'¶',
    U'§',
    U'▬',
    U'↨',
    U'↑',
    U'↓',
    U'→',
    U'←',
    U'∟',
    U'↔',
    U'▲',
    U'▼',
    // 0x20
    U' ',
    U'!',
    U'"',
    U'#',
    U'$',
    U'%',
    U'&',
    U'\'',
    U'(',
    U')',
    U'*',
    U'+',
    U',',
    U'-',
    U'.',
    U'/',
    U'0',
    U'1',
    U'2',
    U'3',
    U'4',
    U'5',
    U'6',
    U'7',
    U'8',
    U'9',
    U':',
    U';',
    U'<',
    U'=',
    U'>',
    U'?',
    U'@',
    U'A',
    U'B',
    U'C',
    U'D',
    U'E',
    U'F',
    U'G',
    U'H',
    U'I',
    U'J',
    U'K',
    U'L',
    U'M',
    U'N',
    U'O',
    U'P',
    U'Q',
    U'R',
    U'S',
    U'T',
    U'U',
    U'V',
    U'W',
    U'X',
    U'Y',
    U'Z',
    U'[',
    U'\\',
    U']',
    U'^',
    U'_',
    U'`',
    U'a',
    U'b',
    U'c',
    U'd',
    U'e',
    U'f',
    U'g',
    U'h',
    U'i',
    U'j',
    U'k',
    U'l',
    U'm',
    U'n',
    U'o',
    U'p',
    U'q',
    U'r',
    U's',
    U't',
    U'u',
    U'v',
    U'w',
    U'x',
    U'y',
    U'z',
    U'{',
    U'|',
    U'}',
    U'~',
    U'⌂',
    // 0x80
    U'Ç',
    U'ü',
    U'é',
    U'â',
    U'ä',
    U'à',
    U'å',
    U'ç',
    U'ê',
    U'ë',
    U'è',
    U'ï',
    U'î',
    U'ì',
    U'Ä',
    U'Å',
    U'É',
    U'æ',
    U'Æ',
    U'ô',
    U'ö',
    U'ò',
    U'û',
    U'ù',
    U'ÿ',
    U'Ö',
    U'Ü',
    U'¢',
    U'£',
    U'¥',
    U'₧',
    U'ƒ',
    U'á',
    U'í',
    U'ó',
    U'ú',
    U'ñ',
    U'Ñ',
    U'ª',
    U'º',
    U'¿',
    U'⌐',
    U'¬',
    U'½',
    U'¼',
    U'¡',
    U'«',
    U'»',
    // 0xB0
    U'░',
    U'▒',
    U'▓',
    U'│',
    U'┤',
    U'╡',
    U'╢',
    U'╖',
    U'╕',
    U'╣',
    U'║',
    U'╗',
    U'╝',
    U'╜',
    U'╛',
    U'┐',
    U'└',
    U'┴',
    U'┬',
    U'├',
    U'─',
    U'┼',
    U'╞',
    U'╟',
    U'╚',
    U'╔',
    U'╩',
    U'╦',
    U'╠',
    U'═',
    U'╬',
    U'╧',
    U'╨',
    U'╤',
    U'╥',
    U'╙',
    U'╘',
    U'╒',
    U'╓',
    U'╫',
    U'╪',
    U'┘',
    U'┌',
    U'█',
    U'▄',
    U'▌',
    U'▐',
    U'▀',
    // 0xE0
    U'α',
    U'ß',
    U'Γ',
    U'π',
    U'Σ',
    U'σ',
    U'µ',
    U'τ',
    U'Φ',
    U'Θ',
    U'Ω',
    U'δ',
    U'∞',
    U'φ',
    U'ε',
    U'∩',
    U'≡',
    U'±',
    U'≥',
    U'≤',
    U'⌠',
    U'⌡',
    U'÷',
    U'≈',
    U'°',
    U'∙',
    U'·',
    U'√',
    U'ⁿ',
    U'²',
    U'■',
    U'\u00A0',
};

// For each byte, the ASCII character that comes closest to its glyph.
constexpr std::string_view kStandIns =
    " oo*****#o#oodd*"
    "><|!PS-|^v><L-^v"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFTOd8fen"
    "=+><()/~o..Vn2# ";
static_assert(kStandIns.size() == 256);

// Where ISO-8859-15 differs from ISO-8859-1: its byte and character.
constexpr std::pair<uint8_t, char32_t> kLatin9[] = {
    {0xA4, U'\u20AC'}, {0xA6, U'\u0160'}, {0xA8, U'\u0161'}, {0xB4, U'\u017D'},
    {0xB8, U'\u017E'}, {0xBC, U'\u0152'}, {0xBD, U'\u0153'}, {0xBE, U'\u0178'},
};

// A byte outside the table is its own code point, as in ISO-8859-1.
char32_t Latin9Character(uint8_t byte) {
  for (auto [latin9, character] : kLatin9)
    if (latin9 == byte) return character;
  return byte;
}

// The ISO-8859-1 or -15 byte of `c`; none when the charset lacks it.
std::optional<uint8_t> LatinByte(char32_t c, Charset charset) {
  if (c >= 0x20 && c < 0x7F) return static_cast<uint8_t>(c);
  if (charset == Charset::kLatin9) {
    for (auto [latin9, character] : kLatin9) {
      if (character == c) return latin9;
      // U+00A4 stops here: byte 0xA4 is the euro sign in ISO-8859-15, so the range test below
      // would print the wrong character.
      if (latin9 == c) return std::nullopt;  // that byte means another character here
    }
  }
  if (c >= 0xA0 && c <= 0xFF) return static_cast<uint8_t>(c);
  return std::nullopt;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) { return kGlyphs[byte]; }

// The scan starts at 1 because NUL shares the blank's glyph, and a space must come back as 0x20.
// Glyphs of the control range do match, so "☺" gives 1, but a control code such as U+001B is not
// in the table and gives none.
std::optional<uint8_t> UnicodeToCp437(char32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<uint8_t>(code_point);
  for (int byte = 1; byte < 256; ++byte) {
    if (kGlyphs[byte] == code_point && byte != 0x20) return static_cast<uint8_t>(byte);
  }
  return std::nullopt;
}

void AppendCp437AsUtf8(std::string& out, uint8_t byte) { AppendUtf8(out, kGlyphs[byte]); }
// Outside UTF-8 exactly one byte is added, which keeps columns aligned. For 0x82, "é": 0xE9 in
// either Latin charset, 0x82 in code page 437, "e" in ASCII.
void AppendCp437(std::string& out, uint8_t byte, Charset charset) {
  std::optional<uint8_t> shown;
  switch (charset) {
    case Charset::kUtf8:
      return AppendCp437AsUtf8(out, byte);
    case Charset::kLatin1:
    case Charset::kLatin9:
      shown = LatinByte(kGlyphs[byte], charset);
      break;
    case Charset::kCp437:
      if (byte >= 0x20 && byte != 0x7F) shown = byte;
      break;
    case Charset::kAscii:
      break;
  }
  out += static_cast<char>(shown.value_or(static_cast<uint8_t>(kStandIns[byte])));
}

// Under the Latin charsets none also comes back for bytes below 0xA0, plain ASCII included, so a
// caller has to deal with those itself. 0xE9 gives 0x82; the euro sign of ISO-8859-15, 0xA4, gives
// none, as the page lacks it.
std::optional<uint8_t> Cp437OfTyped(uint8_t byte, Charset charset) {
  switch (charset) {
    case Charset::kLatin1:
      return byte >= 0xA0 ? UnicodeToCp437(byte) : std::nullopt;
    case Charset::kLatin9:
      return byte >= 0xA0 ? UnicodeToCp437(Latin9Character(byte)) : std::nullopt;
    case Charset::kCp437:
      return byte;
    case Charset::kUtf8:
    case Charset::kAscii:
      break;
  }
  return std::nullopt;
}

bool Utf8ToCp437(std::string_view utf8, std::string& cp437) {
  cp437.clear();
  for (size_t at = 0; at < utf8.size();) {
    Utf8Character decoded = DecodeUtf8(utf8.substr(at));
    if (!decoded.valid) return false;
    std::optional<uint8_t> byte = UnicodeToCp437(decoded.code_point);
    if (!byte) return false;
    cp437 += static_cast<char>(*byte);
    at += decoded.length;
  }
  return true;
}

std::string Utf8InCharset(std::string_view utf8, Charset charset) {
  if (charset == Charset::kUtf8) return std::string(utf8);
  bool latin = charset == Charset::kLatin1 || charset == Charset::kLatin9;
  std::string out;
  for (size_t at = 0; at < utf8.size();) {
    Utf8Character decoded = DecodeUtf8(utf8.substr(at));
    // Moves on before the validity check, so the loop needs a nonzero length for invalid bytes
    // too.
    at += decoded.length;
    char32_t c = decoded.code_point;
    std::optional<uint8_t> byte;
    if (!decoded.valid) {
      out += '?';
    } else if (c < 0x80) {
      // Control characters pass unchanged here, line ends and escape sequences among them.
      out += static_cast<char>(c);
    } else if (latin && (byte = LatinByte(c, charset))) {
      // Tried before the code page, which lacks characters that Latin has: "©" would otherwise end
      // as "?".
      out += static_cast<char>(*byte);
    } else if ((byte = UnicodeToCp437(c))) {
      AppendCp437(out, *byte, charset);
    } else if (c >= U'␀' && c <= U'␟') {
      out += '^';
      // Caret notation for a control picture: "␛" is 0x1B past "␀", and 0x40 + 0x1B is "[", giving
      // "^[".
      out += static_cast<char>('@' + (c - U'␀'));
    } else if (c == U'␡') {
      out += "^?";
    } else {
      out += '?';
    }
  }
  return out;
}

}  // namespace vella
