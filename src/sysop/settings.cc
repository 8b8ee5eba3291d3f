#include "sysop/settings.h"

#include <charconv>
#include <limits>
#include <set>

#include "host/letter_case.h"
#include "host/setting_lines.h"
#include "screen/display_file.h"
#include "sysop/catalogue.h"
#include "sysop/usage_error.h"
#include "text/blanks.h"
#include "text/cp437.h"
#include "text/escape.h"
#include "text/utf8.h"

namespace vella::sysop {
namespace {

std::string Hex(char32_t c) {
  std::string digits;
  for (int shift = 12; shift >= 0; shift -= 4) digits += kHexDigits[(c >> shift) & 0xF];
  return "U+" + digits;
}

// A character as a message can show it.
std::string CharacterName(char32_t c) {
  if (c == 0x1B) return "ESC (" + Hex(c) + ")";
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
    return "a control character (" + Hex(c) + ")";
  std::string shown = "'";
  AppendUtf8(shown, c);
  return shown + "' (" + Hex(c) + ")";
}

// `utf8` in code page 437, refusing what a run cannot store or a caller's
// terminal would act on: every control byte alike, whether typed as a
// control character or as the page's picture of one (☺ is byte 1).
std::string Cp437Text(std::string_view name, std::string_view utf8) {
  std::string cp437;
  for (size_t at = 0; at < utf8.size();) {
    Utf8Character decoded = DecodeUtf8(utf8.substr(at));
    if (!decoded.valid)
      throw UsageError(std::string(name) + ": " + VisibleHost(utf8) + " is not valid UTF-8");
    char32_t c = decoded.code_point;
    std::optional<uint8_t> byte =
        c < 0x20 || c == 0x7F ? std::optional<uint8_t>(c) : UnicodeToCp437(c);
    if (!byte)
      throw UsageError(std::string(name) + ": " + CharacterName(c) +
                       " is not in code page 437, which the record holds");
    if (*byte < 0x20 || *byte == 0x7F)
      throw UsageError(std::string(name) + ": " + CharacterName(c) +
                       " is a control byte in code page 437 (" + std::to_string(*byte) +
                       "), which a caller's terminal acts on");
    cp437 += static_cast<char>(*byte);
    at += decoded.length;
  }
  return cp437;
}

// A part of the display file's name, refused where a run could not use it.
void CheckNamePart(std::string_view name, const RecordField& field, std::string_view text) {
  if (TrimBlanks(text).empty())
    throw UsageError(std::string(name) + " cannot be empty: the display file's name needs it");
  if (field.offset == kHelloNameOffset) {
    std::string_view hello = TrimBlanks(text);
    if (std::optional<std::string> problem = HelloNameProblem(hello))
      throw UsageError(std::string(name) + ": " + *problem);
    // An interpreter named by COMSPEC would take the blank for the end of
    // the name on the removal's command line, and delete another file.
    if (hello.find(' ') != std::string_view::npos)
      throw UsageError(std::string(name) +
                       ": a blank in it would end the name on the lucky "
                       "call's command line");
  }
  if (text.size() <= field.width) return;
  std::string what = std::string(name) + " has " + std::to_string(text.size()) +
                     " characters and its field " + std::to_string(field.width) +
                     ": a cut name names another file, and the winning call fails";
  if (field.offset == kDisplayDirOffset)
    what +=
        "; map a drive letter to a directory near it (such as VELLAMORINTH_DRIVE_D in the "
        "board's environment or vellamorinth.conf) and give the short name, such as "
        "D:\\DISP";
  throw UsageError(what);
}

int32_t ParseNumber(std::string_view name, std::string_view value) {
  int32_t number = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (value.empty() || error != std::errc() || end != value.data() + value.size())
    throw UsageError(std::string(name) + " takes a whole number from -2147483648 to " +
                     "2147483647, not '" + VisibleHost(value) + "'");
  return number;
}

std::string Shown(const ConfigRecord& record, const Setting& setting) {
  if (setting.field->kind == FieldKind::kNumber) return SettingValue(record, setting);
  std::span<const char> field = setting.field->Text(record, setting.index);
  if (!FieldText(std::string_view(field.data(), field.size()))) return "(never set)";
  return "\"" + SettingValue(record, setting) + "\"";
}

}  // namespace

std::optional<Setting> FindSetting(std::string_view name) {
  for (const RecordField& field : kRecordFields) {
    for (size_t k = 0; k < field.count; ++k) {
      if (field.Setting(k) == name) return Setting{&field, k};
    }
  }
  return std::nullopt;
}

std::vector<Change> ParseSettings(std::span<const std::string> arguments,
                                  std::vector<std::string>& warnings) {
  if (arguments.empty()) throw UsageError("set needs at least one NAME=VALUE");
  std::vector<Change> changes;
  std::set<std::string_view> given;
  for (const std::string& argument : arguments) {
    size_t equals = argument.find('=');
    if (equals == std::string::npos) throw UsageError("not NAME=VALUE: " + VisibleHost(argument));
    std::string_view name = std::string_view(argument).substr(0, equals);
    std::string_view value = std::string_view(argument).substr(equals + 1);
    std::optional<Setting> setting = FindSetting(name);
    if (!setting) throw UsageError(NoSuchSetting(name));
    if (!given.insert(name).second)
      throw UsageError(std::string(name) + " is given twice: which one is meant?");
    const RecordField& field = *setting->field;
    Change change{*setting, {}, 0};
    if (field.kind == FieldKind::kNumber) {
      // The way to start the next cycle: the lucky call so many calls from now.
      change.ahead = field.number == &ConfigRecord::LuckyCall && value.starts_with('+');
      change.number = ParseNumber(name, change.ahead ? value.substr(1) : value);
      if (change.ahead && change.number < 1)
        throw UsageError(std::string(name) + "=+N takes N from 1, not '" + VisibleHost(value) +
                         "'");
    } else {
      change.text = Cp437Text(name, value);
      if (field.names_file) CheckNamePart(name, field, change.text);
      if (change.text.size() > field.width) {
        warnings.push_back(std::string(name) + ": cut to " + std::to_string(field.width) +
                           " characters; dropped: \"" +
                           VisibleCp437(change.text.substr(field.width)) + "\"");
        change.text.resize(field.width);
      }
      if (field.upper_case) change.text = host::UpperAtoZ(change.text);
    }
    changes.push_back(std::move(change));
  }
  return changes;
}

std::vector<std::string> ApplyChanges(const std::vector<Change>& changes, ConfigRecord& record) {
  std::vector<std::string> lines;
  auto apply = [&](const Change& change) {
    const Setting& setting = change.setting;
    std::string old = Shown(record, setting);
    if (setting.field->kind == FieldKind::kText) {
      AssignFixed(setting.field->text(record, setting.index), change.text);
    } else if (change.ahead) {
      int64_t lucky = int64_t{record.TotalCalls} + change.number;
      if (lucky > std::numeric_limits<int32_t>::max())
        throw UsageError(setting.field->Setting(setting.index) + "=+" +
                         std::to_string(change.number) + " passes 2147483647 from the count " +
                         std::to_string(record.TotalCalls));
      record.*setting.field->number = static_cast<int32_t>(lucky);
    } else {
      record.*setting.field->number = change.number;
    }
    lines.push_back(ChangeLine(setting.field->Setting(setting.index), old, Shown(record, setting)));
  };
  // "+N" counts from the count as this set leaves it.
  for (const Change& change : changes) {
    if (!change.ahead) apply(change);
  }
  for (const Change& change : changes) {
    if (change.ahead) apply(change);
  }
  return lines;
}

std::string SettingValue(const ConfigRecord& record, const Setting& setting) {
  if (setting.field->kind == FieldKind::kNumber)
    return std::to_string(record.*setting.field->number);
  std::span<const char> field = setting.field->Text(record, setting.index);
  return VisibleCp437(FieldText(std::string_view(field.data(), field.size())).value_or(""));
}

std::string ChangeLine(std::string_view name, const std::string& old, const std::string& now) {
  if (old == now) return std::string(name) + ": " + now + " (unchanged)";
  return std::string(name) + ": " + old + " -> " + now;
}

std::string EditText(const ConfigRecord& record, const host::BoardSettings& board) {
  std::string text =
      "# The record's settings and the board's, one \"name = value\" a line. Change\n"
      "# the values and save: what you changed is set as `vellamorinth-sysop set`\n"
      "# sets it, all of it or, when a value is refused, none. Lines starting with\n"
      "# # are left out; lucky-call = +N is N calls after the count.\n";
  for (const CatalogueEntry& entry : Catalogue())
    text += entry.name + " = " + CatalogueValue(entry, &record, board) + "\n";
  return text;
}

namespace {

// "name = value" lines, by name; comments and empty lines left out.
std::vector<std::pair<std::string, std::string>> EditLines(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> lines;
  for (const host::SettingLine& line :
       host::ReadSettingLines(text, host::ValueBlanks::kOneDropped)) {
    if (line.kind == host::SettingLine::kNotASetting)
      throw UsageError("line " + std::to_string(line.number) +
                       " is not \"name = value\": " + VisibleHost(line.line));
    if (line.kind == host::SettingLine::kSetting) lines.emplace_back(line.name, line.value);
  }
  return lines;
}

}  // namespace

std::vector<std::string> EditedSettings(std::string_view offered, std::string_view edited) {
  std::vector<std::pair<std::string, std::string>> before = EditLines(offered);
  std::vector<std::string> arguments;
  for (const auto& [name, value] : EditLines(edited)) {
    bool same = false;
    for (const auto& [old_name, old_value] : before) same |= old_name == name && old_value == value;
    if (!same) arguments.push_back(name + "=" + value);
  }
  return arguments;
}

}  // namespace vella::sysop
