// Where the winning screen lives, and its removal on the lucky call.
#ifndef VELLA_SCREEN_DISPLAY_FILE_H_
#define VELLA_SCREEN_DISPLAY_FILE_H_

#include <string>
#include <string_view>

#include "record/config_record.h"
#include "screen/display_codes.h"

namespace vella {

// The board settings that name the display file's form.
inline constexpr char kDisplayFormatVariable[] = "VELLAMORINTH_DISPLAY_FORMAT";
inline constexpr char kDisplayExtensionVariable[] = "VELLAMORINTH_DISPLAY_EXTENSION";

// The board's display file format and the extension of the file's name.
struct DisplayForm {
  DisplayFormat format = DisplayFormat::kAt;
  std::string extension{FormatInfo(DisplayFormat::kAt).extension};
  bool operator==(const DisplayForm&) const = default;
};

// The form the board settings' values name (an empty value: not set): the
// format by its name, and one to three letters or digits as the extension,
// else the format's own. Fails (general kind) on any other value.
DisplayForm ParseDisplayForm(std::string_view format, std::string_view extension);
// The board settings' values for the form, as they stand (empty: not set).
struct DisplayFormValues {
  std::string format;
  std::string extension;
};
DisplayFormValues BoardDisplayFormValues();
// This board's form, from its settings.
const DisplayForm& BoardDisplayForm();

// The display file's full DOS name: the trimmed display directory, a "\"
// unless it ends in one, the trimmed hello name, "." and `extension`, letters
// as typed. Fails (general kind) on an empty directory, and on a hello name
// that is empty or holds a wildcard: such a name does not name the one
// display file.
std::string DisplayFilePath(const ConfigRecord& record, std::string_view extension);
// The name for the record of the run, in the board's form.
std::string DisplayFilePath();
// Hands "del " and the display file's name to the command interpreter, and
// logs what came of it.
void RemoveWinningScreen();
// Logs `event` for the sysop, with the call that it happened on.
void LogCallEvent(const std::string& event);

}  // namespace vella

#endif  // VELLA_SCREEN_DISPLAY_FILE_H_
