// The settings `set` changes, by the names a sysop types: each is one field
// of the record (a row of the record's field table), stored by its rules.
#ifndef VELLA_SYSOP_SETTINGS_H_
#define VELLA_SYSOP_SETTINGS_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record/config_record.h"

namespace vella::sysop {

// One NAME=VALUE, checked and ready to store.
struct Change {
  const RecordField* field;
  size_t index = 0;  // which of a row of several
  std::string text;  // code page 437, already cut to the field and upper-cased where due
  int32_t number = 0;
};

// Every argument checked before anything is stored: one that names no
// setting, or whose value the field cannot hold, throws UsageError. A text
// longer than its field is cut, with a line for `warnings` saying what went.
// Text is taken as UTF-8 and stored as code page 437; control characters and
// characters the code page lacks are refused.
std::vector<Change> ParseSettings(std::span<const std::string> arguments,
                                  std::vector<std::string>& warnings);

void ApplyChanges(const std::vector<Change>& changes, ConfigRecord& record);

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_SETTINGS_H_
