#include "console/terminal_replies.h"

namespace vella {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The longest parameters an answer is waited for with: a terminal's own are
// far shorter, and past this the bytes are no answer.
constexpr size_t kMaxParameters = 48;

// Reads an answer's bytes in turn: each step either matches or says why
// the answer ends there.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool AtEnd() const { return at_ == bytes_.size(); }
  char Next() const { return bytes_[at_]; }
  void Skip() { ++at_; }
  size_t at() const { return at_; }
  FrontReply Incomplete() const { return {ReplyScan::kIncomplete, at_}; }
  // What broke off: an ESC that began something else is not part of it.
  FrontReply Broken() const {
    size_t length = at_ > 0 && bytes_[at_ - 1] == '\x1b' ? at_ - 1 : at_;
    return {ReplyScan::kBroken, length};
  }
  FrontReply Whole() const { return {ReplyScan::kWhole, at_}; }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

// ESC P 1 $ r <setting> ESC \, read past ESC P: 0 for a question it does
// not know (some older xterms swap the two). The setting is a control
// function's parameters, intermediates and final byte: "2 q" for a steady
// block, or another one's from a terminal that misread the question.
FrontReply Setting(Reader& r, TerminalReplies& replies) {
  if (r.AtEnd()) return {ReplyScan::kMaybe, r.at()};
  if (r.Next() != '0' && r.Next() != '1') return {};
  r.Skip();
  for (char expected : {'$', 'r'}) {
    if (r.AtEnd()) return r.Incomplete();
    if (r.Next() != expected) return r.Broken();
    r.Skip();
  }
  size_t start = r.at();
  int number = 0;
  bool digits_only = true;
  while (!r.AtEnd() && (IsDigit(r.Next()) || r.Next() == ';')) {
    if (r.at() - start == kMaxParameters) return r.Broken();
    digits_only = digits_only && IsDigit(r.Next());
    if (IsDigit(r.Next()) && number < 100) number = number * 10 + (r.Next() - '0');
    r.Skip();
  }
  size_t parameters = r.at() - start;
  bool space = false, final_q = false;
  if (!r.AtEnd() && r.Next() == ' ') {
    space = true;
    r.Skip();
  }
  if (!r.AtEnd() && r.Next() >= 0x40 && r.Next() <= 0x7E) {
    final_q = r.Next() == 'q';
    r.Skip();
  } else if (space || parameters > 0) {
    if (r.AtEnd()) return r.Incomplete();
    return r.Broken();
  }
  for (char expected : {'\x1b', '\\'}) {
    if (r.AtEnd()) return r.Incomplete();
    if (r.Next() != expected) return r.Broken();
    r.Skip();
  }
  if (digits_only && parameters > 0 && parameters <= 2 && space && final_q)
    replies.cursor_style = number;
  return r.Whole();
}

// ESC [ ? <numbers and semicolons> c, read past ESC [.
FrontReply Attributes(Reader& r, TerminalReplies& replies) {
  if (r.AtEnd()) return {ReplyScan::kMaybe, r.at()};
  if (r.Next() != '?') return {};
  r.Skip();
  for (size_t start = r.at(); !r.AtEnd(); r.Skip()) {
    if (r.Next() == 'c') {
      r.Skip();
      replies.attributes = true;
      return r.Whole();
    }
    if (!IsDigit(r.Next()) && r.Next() != ';') return r.Broken();
    if (r.at() - start == kMaxParameters) return r.Broken();
  }
  return r.Incomplete();
}

}  // namespace

FrontReply ScanReply(std::string_view bytes, TerminalReplies& replies) {
  Reader r(bytes);
  if (r.AtEnd() || r.Next() != '\x1b') return {};
  r.Skip();
  if (r.AtEnd()) return {ReplyScan::kMaybe, 1};
  char introducer = r.Next();
  r.Skip();
  if (introducer == 'P') return Setting(r, replies);
  if (introducer == '[') return Attributes(r, replies);
  return {};
}

}  // namespace vella
