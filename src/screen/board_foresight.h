// The file the board will show in place of the winning screen, foreseen from
// its family's lookup and what its folders hold: for the companion's check.
#ifndef VELLA_SCREEN_BOARD_FORESIGHT_H_
#define VELLA_SCREEN_BOARD_FORESIGHT_H_

#include <optional>
#include <string>
#include <vector>

#include "host/board_family.h"
#include "host/board_settings.h"
#include "record/config_record.h"

namespace vella {

// What would keep the lucky caller from the screen, or show it to someone
// else, naming the file; and what to do about it.
struct BoardWarning {
  std::string what;
  std::string advice;
};

struct Foresight {
  std::string ours;                 // the display file's host path, as the writer writes it
  std::optional<std::string> twin;  // the UTF-8 twin's, where the board shows one first
  // Host paths of what an ANSI, a plain and a UTF-8 caller are shown once
  // the screen is up: one of them at random where several.
  std::vector<std::string> ansi, plain, utf8;
  std::vector<BoardWarning> warnings;
};

// Fails (general kind) where the display file cannot be named.
Foresight ForeseeDisplay(const ConfigRecord& record, const host::BoardSettings& settings);

}  // namespace vella

#endif  // VELLA_SCREEN_BOARD_FORESIGHT_H_
