// Prompts: a text at the cursor, "? ", a reply read with echo and line
// editing, parsed into one item; a reply that does not fit is asked again.
#ifndef VELLA_CONSOLE_PROMPT_H_
#define VELLA_CONSOLE_PROMPT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "record/fixed_text.h"

namespace vella {

// The text item of an accepted reply, unquoted and trimmed.
std::string PromptForText(std::string_view prompt);

template <size_t N>
void PromptText(std::string_view prompt, FixedText<N>& field) {
  field = PromptForText(prompt);
}

void PromptNumber(std::string_view prompt, int32_t& value);

}  // namespace vella

#endif  // VELLA_CONSOLE_PROMPT_H_
