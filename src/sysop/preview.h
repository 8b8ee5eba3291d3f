// The winning screen as a caller sees it: the display file's codes acted on
// for a terminal, or turned into the form libansilove's PCBoard renderer reads.
#ifndef VELLA_SYSOP_PREVIEW_H_
#define VELLA_SYSOP_PREVIEW_H_

#include <string>
#include <string_view>

namespace vella::sysop {

// UTF-8 for a terminal: @XY@ as the PC's colours (when `colour`), @CLS@ as a
// clear of the screen (when `colour`: only a terminal is cleared), @PAUSE@
// and CR dropped. Every byte of code page 437 shows as its glyph, the
// control range too, so nothing in the file acts on the terminal.
std::string PreviewText(std::string_view display_file, bool colour, bool linux_console);

// @XY@ as @XXY, @PAUSE@ dropped; @CLS@ and everything else as it stands.
std::string PcboardForm(std::string_view display_file);

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_PREVIEW_H_
