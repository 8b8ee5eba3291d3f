#include "host/setting_lines.h"

namespace vella::host {
namespace {

constexpr std::string_view kBlanks = " \t\r";

std::string_view Trimmed(std::string_view text) {
  size_t start = text.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(kBlanks) - start + 1);
}

std::string_view TrimmedEnd(std::string_view text) {
  return text.substr(0, text.find_last_not_of(kBlanks) + 1);  // npos + 1: all go
}

}  // namespace

SettingLine ReadSettingLine(std::string_view line, ValueBlanks blanks, int number) {
  if (blanks != ValueBlanks::kKept && line.ends_with('\r')) line.remove_suffix(1);
  SettingLine read{SettingLine::kSetting, number, line, {}, {}};
  std::string_view trimmed = blanks == ValueBlanks::kKept ? line : Trimmed(line);
  if (trimmed.empty() || trimmed[0] == '#') {
    read.kind = SettingLine::kEmpty;
    return read;
  }
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    read.kind = SettingLine::kNotASetting;
    return read;
  }
  std::string_view value = line.substr(equals + 1);
  read.name =
      blanks == ValueBlanks::kKept ? line.substr(0, equals) : Trimmed(line.substr(0, equals));
  switch (blanks) {
    case ValueBlanks::kDropped:
      read.value = Trimmed(value);
      break;
    case ValueBlanks::kOneDropped:
      if (value.starts_with(' ')) value.remove_prefix(1);
      read.value = TrimmedEnd(value);
      break;
    case ValueBlanks::kKept:
      read.value = value;
      break;
  }
  return read;
}

std::vector<SettingLine> ReadSettingLines(std::string_view text, ValueBlanks blanks) {
  std::vector<SettingLine> lines;
  int number = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(ReadSettingLine(text.substr(start, end - start), blanks, ++number));
    start = end + 1;
  }
  return lines;
}

}  // namespace vella::host
