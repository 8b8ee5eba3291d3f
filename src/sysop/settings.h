// The settings `set`, `get` and `edit` work on, by the names a sysop types:
// each is one field of the record (a row of the record's field table),
// stored by its rules.
#ifndef VELLA_SYSOP_SETTINGS_H_
#define VELLA_SYSOP_SETTINGS_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/board_settings.h"
#include "record/config_record.h"

namespace vella::sysop {

// One field of the record by its setting's name.
struct Setting {
  const RecordField* field = nullptr;
  size_t index = 0;  // which of a row of several
};
std::optional<Setting> FindSetting(std::string_view name);

// One NAME=VALUE, checked and ready to store.
struct Change {
  Setting setting;
  std::string text;  // code page 437, already cut to the field and upper-cased where due
  int32_t number = 0;
  bool ahead = false;  // "+N": `number` calls ahead of the call count
};

// Every argument checked before anything is stored; UsageError for one that
// names no setting or one given before, and for a value the runs cannot use:
// a character a terminal acts on, an empty or cut part of the display file's
// name, a hello name the runs refuse. Any other text longer than its field is
// cut, with a line for `warnings` saying what went. Text is taken as UTF-8
// and stored as code page 437. lucky-call=+N is N calls ahead of the count.
std::vector<Change> ParseSettings(std::span<const std::string> arguments,
                                  std::vector<std::string>& warnings);

// Stores the changes ("+N" once the count is set) and returns a line
// line (ChangeLine) for each. UsageError for "+N" beyond the largest count.
std::vector<std::string> ApplyChanges(const std::vector<Change>& changes, ConfigRecord& record);

// The value as a script wants it: a number, or the text in UTF-8 without
// its padding (empty when never set).
std::string SettingValue(const ConfigRecord& record, const Setting& setting);

// "name: old -> new", or "name: value (unchanged)" when they are the same.
std::string ChangeLine(std::string_view name, const std::string& old, const std::string& now);

// The settings as `edit` offers them, the board's with the record's:
// comment lines, then "name = value".
std::string EditText(const ConfigRecord& record, const host::BoardSettings& board);
// The NAME=VALUE arguments for the lines of `edited` whose value is not the
// one `offered` gave. UsageError for a line that is no "name = value".
std::vector<std::string> EditedSettings(std::string_view offered, std::string_view edited);

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_SETTINGS_H_
