// QINPUT: edits one line of text in place on the cursor's row, between two
// screen columns, and returns when a key ends the edit or the cursor leaves
// the field. Made to be called again on the same field.
#ifndef VELLA_SETUP_QINPUT_H_
#define VELLA_SETUP_QINPUT_H_

#include <cstdint>
#include <string>

namespace vella {

void QINPUT(int16_t& ExitFlag, std::string& FieldText, int16_t& StartColumn, int16_t& EndColumn,
            int16_t& LastKey);

}  // namespace vella

#endif  // VELLA_SETUP_QINPUT_H_
