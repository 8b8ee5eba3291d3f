// A picture of a display file, drawn by libansilove.
#ifndef VELLA_SYSOP_PNG_H_
#define VELLA_SYSOP_PNG_H_

#include <string>
#include <string_view>

#include "sysop/ansilove.h"

namespace vella::sysop {

// `screen_memory` (see ScreenMemory), 80 columns wide, drawn as a PNG: the
// picture's bytes. Fails with a description when it cannot.
std::string DrawPng(const Ansilove& ansilove, std::string_view screen_memory);

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_PNG_H_
