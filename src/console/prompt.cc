#include "console/prompt.h"

#include <algorithm>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/output.h"
#include "console/pc_keys.h"
#include "console/reply.h"

namespace vella {
namespace {

constexpr size_t kMaxReply = 255;
constexpr int kTabStop = 8;

void Beep() { CurrentConsole().Beep(); }

// A reply being typed: echoed from the cursor's cell on, wrapping at column
// 80 into the rows below; the text area scrolls up when it reaches past
// row 24, and the reply moves up with it.
class ReplyLine {
 public:
  ReplyLine() {
    // The prompt filled its row: the reply starts on the next one.
    const ConsoleState& state = CurrentConsole().state();
    if (state.wrap_pending) WriteText("", kLineEnd);
    top_row_ = state.row;
    first_column_ = state.column;
  }

  // Reads until Enter; the cursor then stands in column 1 of the row below
  // the reply, hidden.
  std::string Read() {
    SetCursorShape(true);
    for (;;) {
      Place(cursor_);
      WaitForKey();
      bool scan_code = ScanCodePending();
      std::string key = ReadKey();
      if (key.size() == 2) {
        EditingKey(key[1]);
      } else if (key[0] == pc::kEnter) {
        break;
      } else if (key[0] == pc::kCtrlC && !scan_code) {
        AfterReply();
        BreakRun();
      } else {
        Character(static_cast<uint8_t>(key[0]));
      }
    }
    AfterReply();
    WriteText("", kLineEnd);
    SetCursorShape(false);
    return text_;
  }

 private:
  void Character(uint8_t c) {
    size_t old_length = text_.size();
    size_t from = cursor_;
    if (c == pc::kBackspace) {
      if (cursor_ == 0) return;
      text_.erase(--cursor_, 1);
      from = cursor_;
    } else if (c == pc::kEscape) {
      text_.clear();
      cursor_ = from = 0;
    } else if (c == pc::kTab) {
      int column = Offset(cursor_) % kScreenColumns;
      size_t blanks = static_cast<size_t>(kTabStop - column % kTabStop);
      size_t room = kMaxReply - text_.size();
      if (blanks > room) Beep();
      blanks = std::min(blanks, room);
      text_.insert(cursor_, blanks, ' ');
      cursor_ += blanks;
    } else if (c >= ' ') {
      if (insert_ || cursor_ == text_.size()) {
        if (text_.size() >= kMaxReply) return Beep();
        text_.insert(cursor_, 1, static_cast<char>(c));
      } else {
        text_[cursor_] = static_cast<char>(c);
      }
      ++cursor_;
    } else {
      return;  // other control keys do nothing here
    }
    Redraw(from, old_length);
  }

  void EditingKey(char scan_code) {
    switch (static_cast<uint8_t>(scan_code)) {
      case pc::kLeft.plain:
        if (cursor_ > 0) --cursor_;
        break;
      case pc::kRight.plain:
        if (cursor_ < text_.size()) ++cursor_;
        break;
      case pc::kHome.plain:
        cursor_ = 0;
        break;
      case pc::kEnd.plain:
        cursor_ = text_.size();
        break;
      case pc::kInsert.plain:
        insert_ = !insert_;
        break;
      case pc::kDelete.plain:
        if (cursor_ < text_.size()) {
          text_.erase(cursor_, 1);
          Redraw(cursor_, text_.size() + 1);
        }
        break;
      default:
        break;
    }
  }

  // Cells from the reply's first cell to the one of position `i`.
  int Offset(size_t i) const { return first_column_ - 1 + static_cast<int>(i); }

  // The cursor to the cell of position `i`, scrolling it into the text area.
  void Place(size_t i) {
    int row = top_row_ + Offset(i) / kScreenColumns;
    for (; row > kTextRows; --row, --top_row_) {
      MoveCursor(kTextRows, 1);
      WriteText("", kLineEnd);
    }
    MoveCursor(row, Offset(i) % kScreenColumns + 1);
  }

  // Shows the reply from position `from` on, blanking what a longer reply
  // of `old_length` characters left behind.
  void Redraw(size_t from, size_t old_length) {
    size_t end = std::max(text_.size(), old_length);
    std::string cells = text_ + std::string(end - text_.size(), ' ');
    for (size_t i = from; i < end;) {
      Place(i);
      size_t room = static_cast<size_t>(kScreenColumns - Offset(i) % kScreenColumns);
      size_t n = std::min(room, end - i);
      WriteText(std::string_view(cells).substr(i, n), kNoLineEnd);
      i += n;
    }
  }

  // The cursor just after the reply's last character, as writing it left it.
  void AfterReply() {
    if (text_.empty()) return Place(0);
    Place(text_.size() - 1);
    WriteText(text_.substr(text_.size() - 1), kNoLineEnd);
  }

  std::string text_;
  size_t cursor_ = 0;
  bool insert_ = false;  // overwrite at the start
  int top_row_ = 1;
  int first_column_ = 1;
};

std::string AskOnce(std::string_view prompt) {
  WriteText(prompt, kNoLineEnd);
  WriteText("? ", kNoLineEnd);
  ReplyLine line;
  return line.Read();
}

void AskAgain(bool overflow) {
  if (overflow) {
    WriteText("", kLineEnd);
    WriteText("Overflow", kNoLineEnd);
  }
  WriteText("", kLineEnd);
  WriteText("Redo from start", kLineEnd);
}

}  // namespace

std::string PromptForText(std::string_view prompt) {
  for (;;) {
    if (std::optional<std::string> item = ReplyItem(AskOnce(prompt))) return *item;
    AskAgain(false);
  }
}

void PromptNumber(std::string_view prompt, int32_t& value) {
  for (;;) {
    NumberReply reply = ParseNumberReply(AskOnce(prompt));
    if (reply.status == NumberReplyStatus::kAccepted) {
      value = reply.value;
      return;
    }
    AskAgain(reply.status == NumberReplyStatus::kOverflow);
  }
}

}  // namespace vella
