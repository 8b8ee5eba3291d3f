// The board's settings the program runs with, read once at its start: kept
// apart from their parsing, which an ordinary call never needs.
#ifndef VELLA_HOST_BOARD_H_
#define VELLA_HOST_BOARD_H_

#include <string_view>

#include "host/board_settings.h"

namespace vella::host {

// `environment` holds NAME=value entries up to a null one, as environ does;
// the file is `directory`/vellamorinth.conf (empty: the working directory).
// A setting set to the empty string counts as unset.
BoardSettings ReadBoardSettings(const char* const* environment, std::string_view directory);

// The settings in force: all defaults until set.
const BoardSettings& Board();
void UseBoardSettings(BoardSettings settings);
// Reads them, once, at the program's start, the working directory being the
// record's.
void LoadBoardSettings(const char* const* environment);

}  // namespace vella::host

#endif  // VELLA_HOST_BOARD_H_
