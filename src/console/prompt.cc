#include "console/prompt.h"

#include "host/failure.h"

namespace vella {

std::string PromptForText(std::string_view) { Fail("prompts not built yet"); }
void PromptNumber(std::string_view, int32_t&) { Fail("prompts not built yet"); }

}  // namespace vella
