// A picture of a display file, drawn by libansilove when the program was
// built with it.
#ifndef VELLA_SYSOP_PNG_H_
#define VELLA_SYSOP_PNG_H_

#include <string>
#include <string_view>

namespace vella::sysop {

// False when the program was built without libansilove.
bool PngSupported();

// Draws `at_x_codes` (a screen in the @X-code form) as a PNG and replaces
// `path` with it. Fails with a description when it cannot.
void WritePng(std::string_view at_x_codes, const std::string& path);

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_PNG_H_
