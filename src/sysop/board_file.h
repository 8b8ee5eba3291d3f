// The board settings file beside the record, as `set` changes it: lines
// NAME=value, # comments, every line but the one changed kept as it stands.
#ifndef VELLA_SYSOP_BOARD_FILE_H_
#define VELLA_SYSOP_BOARD_FILE_H_

#include <optional>
#include <string>
#include <string_view>

namespace vella::sysop {

// `text` with `name` set to `value`: its first line replaced, later ones
// dropped (the first would win anyway), or a line added at the end.
std::string WithBoardSetting(std::string_view text, std::string_view name, std::string_view value);

// The bytes of the regular file `path`; none when there is nothing of that
// name. Fails when it cannot be read or is no regular file.
std::optional<std::string> ReadRegularFile(const std::string& path);

// Sets `name` to `value` in the file `path`, created when missing, replaced
// whole (a reader sees the old file or the new one).
void WriteBoardSetting(const std::string& path, std::string_view name, std::string_view value);

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_BOARD_FILE_H_
