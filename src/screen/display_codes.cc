#include "screen/display_codes.h"

#include <optional>

#include "host/letter_case.h"

namespace vella {
namespace {

using Kind = DisplayToken::Kind;

constexpr std::string_view kAtClear = "@CLS@";
constexpr std::string_view kAtPause = "@PAUSE@";
constexpr std::string_view kLineEnd = "\r\n";

void AppendHexDigits(std::string& out, uint8_t attribute) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  out += kDigits[attribute >> 4];
  out += kDigits[attribute & 15];
}

std::optional<int> HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

// The @ code that starts `text`, and its length; none when no code does.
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

}  // namespace

std::string AtCodeForm(const DisplayTokens& tokens) {
  std::string out;
  for (const DisplayToken& token : tokens) {
    switch (token.kind) {
      case Kind::kText:
      case Kind::kSysopText:
        out += token.text;
        break;
      case Kind::kLineEnd:
        out += kLineEnd;
        break;
      case Kind::kColour:
        out += '@';
        AppendHexDigits(out, token.attribute);
        out += '@';
        break;
      case Kind::kClear:
        out += kAtClear;
        break;
      case Kind::kPause:
        out += kAtPause;
        break;
    }
  }
  return out;
}

std::string AtXCodeForm(const DisplayTokens& tokens) {
  std::string out;
  for (const DisplayToken& token : tokens) {
    switch (token.kind) {
      case Kind::kText:
      case Kind::kSysopText:
        out += token.text;
        break;
      case Kind::kLineEnd:
        out += kLineEnd;
        break;
      case Kind::kColour:
        out += "@X";
        AppendHexDigits(out, token.attribute);
        break;
      case Kind::kClear:
        out += kAtClear;
        break;
      case Kind::kPause:
        break;
    }
  }
  return out;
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
