// A picture of a display file, drawn by libansilove.
#ifndef VELLA_SYSOP_PNG_H_
#define VELLA_SYSOP_PNG_H_

#include <string>
#include <string_view>

#include "sysop/ansilove.h"

namespace vella::sysop {

// Draws `screen_memory` (see ScreenMemory), 80 columns wide, as a PNG and
// replaces `path` with it. Fails with a description when it cannot.
void WritePng(const Ansilove& ansilove, std::string_view screen_memory, const std::string& path);

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_PNG_H_
