/*
 * Runs the setup dialogue from the first prompt to the saved file. Each answer goes straight into
 * the shared Config record, so the file is opened only after the last question and receives the
 * whole record in one write. Six optional lines of closing text are typed through QINPUT, which
 * edits on the cursor's row and so depends on the cursor being placed first.
 */
#include "setup/configuration_menu.h"

#include <chrono>
#include <cstdint>
#include <string>

#include "console/keyboard.h"
#include "console/output.h"
#include "console/pc_keys.h"
#include "console/prompt.h"
#include "console/run_end.h"
#include "console/wait.h"
#include "host/letter_case.h"
#include "host/signals.h"
#include "record/config_file.h"
#include "record/config_record.h"
#include "setup/qinput.h"

namespace vella {
namespace {

// Between two wiped rows: long enough to see the wipe run down the screen,
// short enough that the whole wipe stays a quarter of a second.
constexpr std::chrono::milliseconds kWipePause(15);

// Covers 17 rows with 16 pauses of 15 ms, 240 ms in all; the last row needs no pause because no
// row follows it in the wipe.
void WipeRows() {
  for (int16_t row = 3; row <= 19; ++row) {
    MoveCursor(row, 1);
    WriteText(std::string(79, ' '), kLineEnd);
    if (row < 19) Pause(kWipePause);
  }
}

void EditBottomLines() {
  std::string LineText;
  int16_t StartColumn = 0;
  int16_t EndColumn = 0;
  int16_t ExitFlag = 0;
  int16_t LastKey = 0;

  WipeRows();
  MoveCursor(4, 10);
  WriteText("0        1         2         3         4         5         6", kLineEnd);
  MoveCursor(5, 10);
  WriteText("|...\xFE....|....\xFE....|....\xFE....|....\xFE....|....\xFE....|....\xFE....|",
            kLineEnd);
  SetColor(11, 0);
  MoveCursor(16, 10);
  WriteText("Left/Right Arrow , Insert , Backspace , Del Keys Active", kLineEnd);
  SetColor(14, 0);
  for (int line = 1; line <= 6; ++line) {
    // Each line starts empty, so text held earlier in BottomLines is replaced even when nothing is
    // typed.
    LineText.clear();
    StartColumn = 10;
    EndColumn = 69;
    MoveCursor(5 + line, 10);
    // QINPUT also returns on Tab, Up, Down, function keys or when the cursor leaves the field, so
    // it is called again with the same text and cursor until Enter or Escape. Both keys accept the
    // line as it stands and move on.
    do {
      QINPUT(ExitFlag, LineText, StartColumn, EndColumn, LastKey);
    } while (LastKey != pc::kEnter && LastKey != pc::kEscape);
    Config.BottomLines[static_cast<size_t>(line - 1)] = host::UpperAtoZ(LineText);
  }
}

}  // namespace

void ConfigurationMenu() {
  SetColor(11);
  ClearScreen();
  MoveCursor(1, 15);
  WriteText("Configuration Menu for VELLAMORINTH Version 1.0", kLineEnd);
  SetColor(14);

  MoveCursor(3, 2);
  PromptText("Enter your BBS Name........ ", Config.BbsName);
  MoveCursor(5, 2);
  PromptText("Enter Sysop Full Name....... ", Config.SysopName);
  MoveCursor(7, 2);
  PromptNumber("Enter current total calls to BBS... ", Config.TotalCalls);
  MoveCursor(9, 2);
  PromptNumber("Enter the lucky call number. ", Config.LuckyCall);
  MoveCursor(11, 2);
  WriteText("Enter the full path to your display directory....[eg.] c:\\wc30\\disp\\ ", kLineEnd);
  MoveCursor(12, 15);
  PromptText("Drive,Path... ", Config.DisplayDir);
  MoveCursor(14, 2);
  PromptText("Enter the hello screen you want use. (HELLO#, no ext needed )", Config.HelloName);

  MoveCursor(16, 2);
  WriteText("You can add 6 lines of text with 60 charatures per line to the", kLineEnd);
  MoveCursor(18, 2);
  WriteText("bottom of the congratulation screen. Do you wish to do this ( Y/n) ?", kLineEnd);
  MoveCursor(18, 72);
  std::string answer(1, WaitChar());
  if (host::UpperAtoZ(answer) == "Y") EditBottomLines();

  ClearScreen();
  // A run ended from outside saves nothing, even when the signal came after
  // the last key.
  host::ThrowIfTerminated();
  ConfigFile file = ConfigFile::OpenForUpdate();
  file.Write(Config);
  file.Close();
  EndRun();
}

}  // namespace vella
