/*
 * Edits a fixed-width field through a loop that reads a key, changes a blank-padded copy of the
 * text and redraws the changed part. Positions count from 1 and are turned into screen columns
 * only for cursor moves. The text already in the field must be on the screen at entry, since it is
 * not drawn here. Leaving the loop trims the copy into FieldText, while an exception on the way
 * leaves FieldText as it was.
 */
#include "setup/qinput.h"

#include <algorithm>
#include <cstdint>

#include "console/keyboard.h"
#include "console/output.h"
#include "console/pc_keys.h"
#include "console/tone.h"
#include "host/failure.h"
#include "text/blanks.h"

namespace vella {
namespace {

// LastKey's codes: a character, or minus the scan code of an extended key.
constexpr int16_t Extended(uint8_t scan_code) { return static_cast<int16_t>(-scan_code); }

constexpr int16_t kBackspace = pc::kBackspace;
constexpr int16_t kTab = pc::kTab;
constexpr int16_t kEscape = pc::kEscape;
constexpr int16_t kShiftTab = Extended(pc::kBackTab.plain);
constexpr int16_t kHome = Extended(pc::kHome.plain);
constexpr int16_t kUp = Extended(pc::kUp.plain);
constexpr int16_t kLeft = Extended(pc::kLeft.plain);
constexpr int16_t kRight = Extended(pc::kRight.plain);
constexpr int16_t kEnd = Extended(pc::kEnd.plain);
constexpr int16_t kDown = Extended(pc::kDown.plain);
constexpr int16_t kInsert = Extended(pc::kInsert.plain);
constexpr int16_t kDelete = Extended(pc::kDelete.plain);

// The unsigned cast keeps characters 128 to 255 positive, apart from the negative codes of
// extended keys.
int16_t KeyCodeOf(const std::string& key) {
  if (key.size() >= 2 && key[0] == '\0') return Extended(static_cast<uint8_t>(key[1]));
  return static_cast<uint8_t>(key[0]);
}

// Negated codes run backwards, so the first key is the upper bound: for scan codes 10 to 20, code
// -15 passes as it is <= -10 and >= -20.
bool ExtendedBetween(int16_t code, uint8_t first, uint8_t last) {
  return code <= Extended(first) && code >= Extended(last);
}

bool EndsCallWithExitFlag(int16_t code) {
  return code == kTab || code == kEscape || code == kUp || code == kDown ||
         ExtendedBetween(code, pc::kF1.plain, pc::kF10.plain) ||
         ExtendedBetween(code, pc::kF1.shift, pc::kF10.shift) ||
         ExtendedBetween(code, pc::kF11.plain, pc::kF12.shift);  // F11, F12 and with Shift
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
  // Starts one position left of the cursor: column 13 with StartColumn 10 gives position 3, which
  // is column 12. Results outside the field are brought to its nearest end.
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
  // Appending a blank keeps WorkText exactly W long, as insertion does by dropping the last
  // character.
  auto remove_at = [&](int pos) {
    WorkText.erase(static_cast<size_t>(pos - 1), 1);
    WorkText.push_back(' ');
  };

  for (;;) {
    MoveCursor(std::nullopt, column_of(CursorPos));
    SetCursorShape(true);
    WaitForKey();
    LastKey = KeyCodeOf(ReadKey());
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
      // The first Backspace of a call deletes in place because the entry position already lies one
      // to the left; later ones step left first, whatever keys came between.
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
      // last counts from 0, so + 2 gives the position after it counted from 1: for "abc", 2
      // becomes 4.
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

  // Sounds only when the cursor ran off the right end: for columns 10 to 69 that is position 61.
  if (CursorPos == EndColumn - StartColumn + 2) PlayTone(700, 0.2f);
  FieldText = TrimTrailingBlanks(WorkText);
}

}  // namespace vella
