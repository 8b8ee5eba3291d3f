/*
 * Builds one row for each setting, or for each drive letter given, and prints the same rows as a
 * text paragraph or as JSON keys. A row pairs the value in use with the given setting it came from
 * and with one that was refused, so both views agree on source and problem. Rows point into the
 * settings passed in, so they must not outlive them.
 */
#include "sysop/board_listing.h"

#include <optional>
#include <string_view>
#include <vector>

#include "text/escape.h"

namespace vella::sysop {
namespace {

// One line of the listing: a setting, and whence its value.
struct Row {
  const host::BoardSetting* setting;
  std::string name;
  std::optional<std::string> value;             // none: the default names none
  const host::GivenSetting* in_use = nullptr;   // none: the default
  const host::GivenSetting* ignored = nullptr;  // a value given and refused
};

std::vector<Row> Rows(const host::BoardSettings& settings) {
  std::vector<Row> rows;
  auto add = [&](const host::BoardSetting& setting, std::string name, char drive) {
    Row row{&setting, name, setting.in_use(settings, drive)};
    for (const host::GivenSetting& given : settings.given) {
      // An entry without a problem is the one in use, and one with a problem is only reported.
      // When several entries share a name, the last of each sort is kept.
      if (given.name == name) (given.problem.empty() ? row.in_use : row.ignored) = &given;
    }
    rows.push_back(std::move(row));
  };
  for (const host::BoardSetting& setting : host::kBoardSettings) {
    if (!setting.per_drive) {
      add(setting, std::string(setting.name), '\0');
      continue;
    }
    // Only the drives given, or one line for all.
    size_t before = rows.size();
    // Letters are tried in order, so the rows run from A to Z however the settings were given, and
    // the break keeps a letter given twice to one row.
    for (char drive = 'A'; drive <= 'Z'; ++drive) {
      std::string name = std::string(setting.name) + drive;
      for (const host::GivenSetting& given : settings.given) {
        if (given.name == name) {
          add(setting, name, drive);
          break;
        }
      }
    }
    if (rows.size() == before)
      rows.push_back({&setting, std::string(setting.name) + "<letter>", {}});
  }
  return rows;
}

std::string SourceOf(const Row& row) {
  return row.in_use ? host::SourceName(row.in_use->source) : "default";
}

}  // namespace

std::string BoardSettingsText(const host::BoardSettings& settings) {
  std::string out = "Board settings:\n";
  for (const Row& row : Rows(settings)) {
    std::string line = "  " + row.name;
    // Pads to 34 characters, but keeps two blanks after a long name: a line of 33 grows to 35.
    line.resize(std::max(line.size() + 2, size_t{34}), ' ');
    line += row.value ? VisibleHost(*row.value) : std::string(row.setting->default_shown);
    line += " (" + SourceOf(row);
    if (row.ignored)
      line += "; \"" + VisibleHost(row.ignored->value) + "\" from " +
              host::SourceName(row.ignored->source) + " is ignored: " + row.ignored->problem;
    out += line + ")\n";
  }
  for (const std::string& problem : settings.problems) out += "  " + VisibleHost(problem) + "\n";
  return out;
}

std::string BoardSettingsJson(const host::BoardSettings& settings) {
  std::string out = "  \"board_settings\": {\n";
  std::vector<Row> rows = Rows(settings);
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    // A number goes out bare and a text quoted and escaped; a default that names no value becomes
    // null.
    std::string value = !row.value            ? "null"
                        : row.setting->number ? *row.value
                                              : JsonHost(*row.value);
    // Null here means the default, which has no line; a value from the environment has none
    // either.
    const host::GivenSetting* given = row.in_use;
    out += "    " + JsonHost(row.name) + ": {\"value\": " + value + ", \"source\": " +
           JsonHost(!given                                             ? "default"
                    : given->source.kind == host::SettingSource::kFile ? host::kBoardSettingsFile
                                                                       : "environment") +
           ", \"line\": " +
           (given && given->source.kind == host::SettingSource::kFile
                ? std::to_string(given->source.line)
                : "null") +
           ", \"problem\": " +
           (row.ignored ? JsonHost(row.ignored->name + "=" + row.ignored->value + " (" +
                                   host::SourceName(row.ignored->source) +
                                   ") is ignored: " + row.ignored->problem)
                        : std::string("null")) +
           "}" + (i + 1 < rows.size() ? ",\n" : "\n");
  }
  out += "  },\n  \"board_settings_problems\": [";
  // Each entry brings the separator before it, so no comma is left after the last.
  for (size_t i = 0; i < settings.problems.size(); ++i)
    out += std::string(i == 0 ? "\n" : ",\n") + "    " + JsonHost(settings.problems[i]);
  return out + (settings.problems.empty() ? "]\n" : "\n  ]\n");
}

}  // namespace vella::sysop
