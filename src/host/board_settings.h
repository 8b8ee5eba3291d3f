// The board's own settings, the ones the record does not hold: where the DOS
// drives are, the event log, how long a run waits for a lock, the terminal's
// character set and the display file's format. Read once at a program's
// start from the environment and, for each the environment leaves unset,
// from vellamorinth.conf in the record's directory (NAME=value lines under
// the variables' names, # comments), so the companion started from a login
// shell sees what the board's runs see.
#ifndef VELLA_HOST_BOARD_SETTINGS_H_
#define VELLA_HOST_BOARD_SETTINGS_H_

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal_profile.h"

namespace vella::host {

inline constexpr char kBoardSettingsFile[] = "vellamorinth.conf";

enum class DisplayFormat { kAt, kAnsi, kCtrlA, kPlain };

// Where a setting's value came from.
struct SettingSource {
  enum Kind { kDefault, kEnvironment, kFile } kind = kDefault;
  int line = 0;  // kFile's
};

// "environment", "vellamorinth.conf line 3" or "default".
std::string SourceName(const SettingSource& source);

// A setting the environment or the file gave, as given.
struct GivenSetting {
  std::string name;
  std::string value;
  SettingSource source;
  std::string problem;  // why it is ignored; empty: in use
};

struct BoardSettings {
  std::array<std::string, 26> drives;  // A to Z; empty: not mapped
  std::string log;                     // empty: nothing is logged
  std::chrono::seconds lock_limit{30};
  std::optional<Charset> charset;  // none: the locale's
  DisplayFormat display_format = DisplayFormat::kAt;
  std::string display_extension;  // empty: the format's own

  std::vector<GivenSetting> given;  // in the order they were read
  // Every line that names no setting, every value ignored, a file that
  // cannot be read: one sentence each, for the log and for check.
  std::vector<std::string> problems;
};

// One row for each setting: its name, its default as shown, and its parser.
struct BoardSetting {
  std::string_view name;           // a drive's: this and its letter
  std::string_view default_shown;  // "30", "not mapped"
  bool per_drive = false;
  // Stores `value` (not empty); the reason when it is refused.
  std::optional<std::string> (*parse)(std::string_view value, size_t drive,
                                      BoardSettings& settings);
};
extern const std::array<BoardSetting, 6> kBoardSettings;

// `environment` holds NAME=value entries up to a null one, as environ does;
// the file is `directory`/vellamorinth.conf (empty: the working directory).
// A setting set to the empty string counts as unset.
BoardSettings ReadBoardSettings(const char* const* environment, const std::string& directory);

// The settings the program runs with: all defaults until UseBoardSettings.
const BoardSettings& Board();
void UseBoardSettings(BoardSettings settings);

std::string_view DisplayFormatName(DisplayFormat format);
// The extension the display file takes: the one set, or the format's own.
std::string DisplayExtension(const BoardSettings& settings);

}  // namespace vella::host

#endif  // VELLA_HOST_BOARD_SETTINGS_H_
