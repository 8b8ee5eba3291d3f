// The board's settings as `show` lists them: each with the value in use and
// where it came from (the environment, a line of vellamorinth.conf, the
// default), and what was ignored.
#ifndef VELLA_SYSOP_BOARD_LISTING_H_
#define VELLA_SYSOP_BOARD_LISTING_H_

#include <string>

#include "host/board_settings.h"

namespace vella::sysop {

// A "Board settings:" paragraph for the text view.
std::string BoardSettingsText(const host::BoardSettings& settings);
// The JSON view's "board_settings" (by name: value, source, line, problem)
// and "board_settings_problems" keys, the last of its object.
std::string BoardSettingsJson(const host::BoardSettings& settings);

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_BOARD_LISTING_H_
