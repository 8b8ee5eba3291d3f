// A display file's tokens drawn on the console, as a caller's board would
// show them: the companion's preview and the door's winning screen.
#ifndef VELLA_SCREEN_TOKEN_DRAWING_H_
#define VELLA_SCREEN_TOKEN_DRAWING_H_

#include "screen/display_codes.h"

namespace vella {

// Draws `tokens` on the current console: colours (without the bright
// background, which the console lacks), clears, text and line ends as the
// console's screen operations take them; a pause is not waited for.
void DrawDisplayTokens(const DisplayTokens& tokens);

}  // namespace vella

#endif  // VELLA_SCREEN_TOKEN_DRAWING_H_
