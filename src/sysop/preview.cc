#include "sysop/preview.h"

#include "console/cp437.h"
#include "console/output.h"

namespace vella::sysop {

using Kind = DisplayToken::Kind;

void DrawDisplayTokens(const DisplayTokens& tokens) {
  for (const DisplayToken& token : tokens) {
    switch (token.kind) {
      case Kind::kText:
      case Kind::kSysopText:
        WriteText(token.text, kNoLineEnd);
        break;
      case Kind::kLineEnd:
        WriteText("", kLineEnd);
        break;
      case Kind::kColour:
        SetColor(token.attribute & 0x0F, (token.attribute >> 4) & 0x07);
        break;
      case Kind::kClear:
        ClearScreen();
        break;
      case Kind::kPause:
        break;
    }
  }
}

std::string PreviewText(const DisplayTokens& tokens) {
  std::string out;
  for (const DisplayToken& token : tokens) {
    if (token.kind == Kind::kLineEnd) out += '\n';
    if (token.kind != Kind::kText && token.kind != Kind::kSysopText) continue;
    for (char byte : token.text) AppendCp437AsUtf8(out, static_cast<uint8_t>(byte));
  }
  return out;
}

}  // namespace vella::sysop
