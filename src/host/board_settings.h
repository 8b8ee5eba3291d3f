// The board's own settings, the ones the record does not hold: where the DOS
// drives are, the event log, how long a run waits for a lock, the terminal's
// character set and the display file's format; their table, their parsing
// and what was wrong with them. They come from the environment and, for each
// the environment leaves unset, from vellamorinth.conf in the record's
// directory (NAME=value lines under the variables' names, # comments), so the
// companion started from a login shell sees what the board's runs see.
// host/board.h reads them, once.
#ifndef VELLA_HOST_BOARD_SETTINGS_H_
#define VELLA_HOST_BOARD_SETTINGS_H_

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/board_family.h"
#include "host/display_format.h"
#include "host/file.h"
#include "host/terminal_profile.h"

namespace vella::host {

inline constexpr char kBoardSettingsFile[] = "vellamorinth.conf";

// Where the winning screen is shown: in the display file, on the lucky
// caller's own terminal by the run, or both.
enum class ShowWay { kFile, kDoor, kBoth };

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
  // The directory mapped to drive `letter` (A to Z); none when unmapped.
  const std::string* Drive(char letter) const;

  // The drives mapped, by letter (A to Z). Few or none: nothing to build
  // on the many runs that use none.
  std::vector<std::pair<char, std::string>> drives;
  std::string log;  // empty: nothing is logged
  std::chrono::seconds lock_limit{30};
  std::optional<Charset> charset;                     // none: the locale's
  DisplayFormat display_format = DisplayFormat::kAt;  // the board's own unless given
  bool display_format_given = false;
  std::string display_extension;  // empty: the format's own on the board
  BoardFamily board = BoardFamily::kGeneric;
  ShowWay show = ShowWay::kFile;
  std::chrono::seconds show_pause{60};  // the longest the door's screen waits for a key

  std::vector<GivenSetting> given;  // in the order they were read
  // Names that are no setting's, lines that are not NAME=value, a file that
  // cannot be read: one sentence each.
  std::vector<std::string> problems;

  bool HasProblems() const {
    for (const GivenSetting& setting : given) {
      if (!setting.problem.empty()) return true;
    }
    return !problems.empty();
  }
};

// One row for each setting: its name, its default as shown, its parser and
// the value in use as shown; for those the companion's `set` writes to the
// settings file, the name it takes there, what it takes in words, and the
// value `get` prints.
struct BoardSetting {
  std::string_view name;           // a drive's: this and its letter
  std::string_view default_shown;  // "30", "not mapped"
  bool per_drive = false;
  bool number = false;  // shown as a number in JSON
  // Stores `value` (not empty); the reason when it is refused.
  std::optional<std::string> (*parse)(std::string_view value, char drive, BoardSettings& settings);
  // None where the default names no value.
  std::optional<std::string> (*in_use)(const BoardSettings& settings, char drive);
  std::string_view setting = {};  // empty: not the companion's to set
  std::string_view takes = {};    // "one to eight letters or digits"
  std::string (*value)(const BoardSettings& settings) = nullptr;
};
extern const std::array<BoardSetting, 9> kBoardSettings;

// Every value ignored, and every problem besides: one sentence each, for
// the log and for check.
std::vector<std::string> SettingProblems(const BoardSettings& settings);

// The reading's steps (host/board.h takes them): an environment entry that
// starts with VELLAMORINTH_, and the settings file as its opening went.
void TakeEnvironmentEntry(std::string_view entry, BoardSettings& settings);
void TakeSettingsFile(OpenOutcome outcome, const File& file, const char* path,
                      BoardSettings& settings);

// The name a line of the settings file sets, the blanks around it dropped
// as the reading drops them; empty for a blank line, a comment and a line
// that is not NAME=value.
std::string_view SettingsFileLineName(std::string_view line);

// The extension the display file takes: the one set, or the format's own on
// the board set (before the board's letter case).
std::string DisplayExtension(const BoardSettings& settings);
// The name VELLAMORINTH_SHOW gives `way`.
std::string_view ShowWayName(ShowWay way);

}  // namespace vella::host

#endif  // VELLA_HOST_BOARD_SETTINGS_H_
