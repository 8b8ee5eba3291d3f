#include "screen/token_drawing.h"

#include "console/output.h"

namespace vella {

void DrawDisplayTokens(const DisplayTokens& tokens) {
  using Kind = DisplayToken::Kind;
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

}  // namespace vella
