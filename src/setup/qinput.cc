#include "setup/qinput.h"

#include <algorithm>
#include <cstdint>

#include "console/console.h"
#include "console/input.h"
#include "console/keyboard.h"
#include "console/output.h"
#include "console/tone.h"
#include "host/failure.h"
#include "host/text.h"

namespace vella {
namespace {

constexpr int16_t kBackspace = 8;
constexpr int16_t kTab = 9;
constexpr int16_t kEscape = 27;
constexpr int16_t kShiftTab = -15;
constexpr int16_t kHome = -71;
constexpr int16_t kUp = -72;
constexpr int16_t kLeft = -75;
constexpr int16_t kRight = -77;
constexpr int16_t kEnd = -79;
constexpr int16_t kDown = -80;
constexpr int16_t kInsert = -82;
constexpr int16_t kDelete = -83;

// How long to let the keyboard deliver before asking it again.
constexpr host::milliseconds kKeyPoll(20);

// ReadKey never waits; in between two empty reads the terminal is given the
// time to deliver instead of the processor spinning.
std::string AwaitKey() {
  for (;;) {
    std::string key = ReadKey();
    if (!key.empty()) return key;
    if (FillInput(kKeyPoll) == host::ReadStatus::kEnd) {
      if (!KeyWaiting()) Fail("the keyboard has gone");
      // What is left may be a lone Escape, told only by the time that passes.
      CurrentConsole().terminal.Sleep(kKeyPoll);
    }
  }
}

// A character, or minus the scan code of an extended key.
int16_t KeyCodeOf(const std::string& key) {
  if (key.size() >= 2 && key[0] == '\0') return static_cast<int16_t>(-static_cast<uint8_t>(key[1]));
  return static_cast<uint8_t>(key[0]);
}

bool EndsCallWithExitFlag(int16_t code) {
  return code == kTab || code == kEscape || code == kUp || code == kDown ||
         (code <= -59 && code >= -68) ||  // F1 to F10
         (code <= -84 && code >= -93) ||  // Shift-F1 to Shift-F10
         (code <= -133 && code >= -136);  // F11, F12, Shift-F11, Shift-F12
}

}  // namespace

void QINPUT(int16_t& ExitFlag, std::string& FieldText, int16_t& StartColumn, int16_t& EndColumn,
            int16_t& LastKey) {
  // The cursor goes to the column before the field and to the one after it.
  if (StartColumn < 2 || EndColumn < StartColumn || EndColumn > 79) {
    Fail("line editor field out of range");
  }
  ExitFlag = 0;
  const int16_t CursorBottom = IsMonochromeDisplay() ? 12 : 10;
  SetCursorShape(std::nullopt, 13, 13);
  const int W = EndColumn - StartColumn + 1;
  std::string WorkText(static_cast<size_t>(W), ' ');
  std::copy_n(FieldText.begin(), std::min<size_t>(FieldText.size(), W), WorkText.begin());
  int16_t CursorPos = static_cast<int16_t>(CursorColumn() - StartColumn);
  if (CursorPos < 1) CursorPos = 1;
  if (CursorPos > W) CursorPos = static_cast<int16_t>(W);
  bool BackspaceSeen = false;
  bool InsertMode = false;

  auto at = [&](int pos) -> char& { return WorkText[static_cast<size_t>(pos - 1)]; };
  auto column_of = [&](int pos) { return StartColumn + pos - 1; };
  auto write_rest = [&] {
    WriteText(std::string_view(WorkText).substr(static_cast<size_t>(CursorPos - 1)), kNoLineEnd);
  };
  auto remove_at = [&](int pos) {
    WorkText.erase(static_cast<size_t>(pos - 1), 1);
    WorkText.push_back(' ');
  };

  for (;;) {
    MoveCursor(std::nullopt, column_of(CursorPos));
    SetCursorShape(true);
    LastKey = KeyCodeOf(AwaitKey());
    const int16_t code = LastKey;

    if (code >= 32 && code <= 254) {
      SetCursorShape(false);
      if (InsertMode) {
        WorkText.insert(static_cast<size_t>(CursorPos - 1), 1, static_cast<char>(code));
        WorkText.pop_back();
        write_rest();
      } else {
        at(CursorPos) = static_cast<char>(code);
        WriteText(std::string(1, static_cast<char>(code)), kNoLineEnd);
      }
      ++CursorPos;
    } else if (code == kBackspace) {
      if (BackspaceSeen) --CursorPos;
      SetCursorShape(false);
      MoveCursor(std::nullopt, column_of(CursorPos));
      BackspaceSeen = true;
      if (CursorPos >= 1) {
        remove_at(CursorPos);
        write_rest();
      }
    } else if (code == kDelete) {
      remove_at(CursorPos);
      SetCursorShape(false);
      write_rest();
    } else if (code == kHome) {
      CursorPos = 1;
    } else if (code == kLeft) {
      --CursorPos;
    } else if (code == kRight) {
      ++CursorPos;
    } else if (code == kEnd) {
      size_t last = WorkText.find_last_not_of(' ');
      CursorPos = static_cast<int16_t>(last == std::string::npos ? 1 : last + 2);
      if (CursorPos > W) CursorPos = static_cast<int16_t>(W);
    } else if (code == kInsert) {
      InsertMode = !InsertMode;
      if (InsertMode) {
        SetCursorShape(std::nullopt, CursorBottom / 2, CursorBottom);
      } else {
        SetCursorShape(std::nullopt, CursorBottom - 1, CursorBottom);
      }
    } else if (code == kShiftTab) {
      // Nothing to do: editing goes on.
    } else {
      if (EndsCallWithExitFlag(code)) ExitFlag = -1;
      break;  // Enter and every key without a meaning here end the call
    }
    if (CursorPos < 1 || CursorPos > W) break;
  }

  if (CursorPos == EndColumn - StartColumn + 2) PlayTone(700, 0.2f);
  FieldText = host::TrimTrailingBlanks(WorkText);
}

}  // namespace vella
