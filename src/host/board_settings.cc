#include "host/board_settings.h"

#include <errno.h>

#include <cstring>

#include "host/board_family.h"
#include "host/failure.h"
#include "host/file.h"
#include "host/letter_case.h"
#include "host/setting_lines.h"
#include "text/word_list.h"

namespace vella::host {
namespace {

using Parsed = std::optional<std::string>;

constexpr std::string_view kDrivePrefix = "VELLAMORINTH_DRIVE_";

Parsed Drive(std::string_view value, char drive, BoardSettings& settings) {
  settings.drives.emplace_back(drive, value);
  return std::nullopt;
}

Parsed Log(std::string_view value, char, BoardSettings& settings) {
  settings.log = value;
  return std::nullopt;
}

// Whole seconds from 1 to 3600; none for anything else.
std::optional<std::chrono::seconds> Seconds(std::string_view value) {
  int seconds = 0;
  for (char c : value) {
    if (c < '0' || c > '9' || seconds > 3600) return std::nullopt;
    seconds = seconds * 10 + (c - '0');
  }
  if (seconds < 1 || seconds > 3600) return std::nullopt;
  return std::chrono::seconds(seconds);
}

constexpr char kNotSeconds[] = "not a whole number of seconds from 1 to 3600";

Parsed LockSeconds(std::string_view value, char, BoardSettings& settings) {
  std::optional<std::chrono::seconds> seconds = Seconds(value);
  if (!seconds) return kNotSeconds;
  settings.lock_limit = *seconds;
  return std::nullopt;
}

Parsed ShowSeconds(std::string_view value, char, BoardSettings& settings) {
  std::optional<std::chrono::seconds> seconds = Seconds(value);
  if (!seconds) return kNotSeconds;
  settings.show_pause = *seconds;
  return std::nullopt;
}

constexpr std::string_view kShowWays[] = {"file", "door", "both"};

Parsed Show(std::string_view value, char, BoardSettings& settings) {
  for (size_t i = 0; i < std::size(kShowWays); ++i) {
    if (EqualsIgnoringCase(value, kShowWays[i])) {
      settings.show = static_cast<ShowWay>(i);
      return std::nullopt;
    }
  }
  return "not one of file, door and both";
}

Parsed BoardName(std::string_view value, char, BoardSettings& settings) {
  std::optional<BoardFamily> family = BoardFamilyNamed(value);
  if (!family) {
    std::vector<std::string_view> names;
    for (const BoardFamilyRow& row : kBoardFamilies) names.push_back(row.name);
    return "not one of " + WordList(std::span<const std::string_view>(names));
  }
  settings.board = *family;
  if (!settings.display_format_given) settings.display_format = FamilyRow(*family).format;
  return std::nullopt;
}

Parsed CharsetSetting(std::string_view value, char, BoardSettings& settings) {
  settings.charset = CharsetNamed(value);
  if (!settings.charset) return "not one of utf-8, latin1, latin9, ascii and cp437";
  return std::nullopt;
}

Parsed Format(std::string_view value, char, BoardSettings& settings) {
  std::optional<DisplayFormat> format = DisplayFormatNamed(value);
  if (!format) return "not one of " + DisplayFormatNames(" and ");
  settings.display_format = *format;
  settings.display_format_given = true;
  return std::nullopt;
}

Parsed Extension(std::string_view value, char, BoardSettings& settings) {
  bool good = !value.empty() && value.size() <= 8;
  for (char c : value) good = good && (IsLetterAtoZ(c) || (c >= '0' && c <= '9'));
  if (!good) return "not one to eight letters or digits";
  settings.display_extension = value;
  return std::nullopt;
}

std::optional<std::string> Present(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional(text);
}

// The row `name` stands for, and the drive's index; none for a name that is
// not a setting's.
std::optional<std::pair<const BoardSetting*, char>> Find(std::string_view name) {
  for (const BoardSetting& setting : kBoardSettings) {
    if (!setting.per_drive && name == setting.name) return std::pair(&setting, '\0');
    if (setting.per_drive && name.size() == setting.name.size() + 1 &&
        name.starts_with(setting.name) && name.back() >= 'A' && name.back() <= 'Z')
      return std::pair(&setting, name.back());
  }
  return std::nullopt;
}

bool Given(const BoardSettings& settings, std::string_view name) {
  for (const GivenSetting& given : settings.given) {
    if (given.name == name) return true;
  }
  return false;
}

void Take(BoardSettings& settings, std::string_view name, std::string_view value,
          SettingSource source) {
  auto found = Find(name);
  GivenSetting given{std::string(name), std::string(value), source, {}};
  if (Parsed problem = found->first->parse(value, found->second, settings))
    given.problem = *problem;
  settings.given.push_back(std::move(given));
}

void ReadFile(std::string_view text, BoardSettings& settings) {
  for (const SettingLine& line : ReadSettingLines(text, ValueBlanks::kDropped)) {
    if (line.kind == SettingLine::kEmpty) continue;
    std::string where = std::string(kBoardSettingsFile) + " line " + std::to_string(line.number);
    if (line.kind == SettingLine::kNotASetting) {
      settings.problems.push_back(where + " is not NAME=value");
      continue;
    }
    std::string_view name = line.name;
    if (!Find(name)) {
      settings.problems.push_back(where + ": no setting is named " + std::string(name));
      continue;
    }
    SettingSource source{SettingSource::kFile, line.number};
    bool seen = false;
    for (const GivenSetting& given : settings.given) {
      if (given.name != name) continue;
      seen = true;
      if (given.source.kind == SettingSource::kFile)
        settings.problems.push_back(where + " sets " + std::string(name) + " again (" +
                                    SourceName(given.source) + " did) and is ignored");
    }
    if (seen || line.value.empty()) continue;
    if (line.value.find('\0') != std::string_view::npos) {
      settings.problems.push_back(where + " holds a NUL byte and is ignored");
      continue;
    }
    Take(settings, name, line.value, source);
  }
}

}  // namespace

const std::array<BoardSetting, 9> kBoardSettings = {{
    {kDrivePrefix, "not mapped", true, false, Drive,
     [](const BoardSettings& s, char drive) {
       const std::string* directory = s.Drive(drive);
       return directory ? std::optional(*directory) : std::nullopt;
     }},
    {"VELLAMORINTH_LOG", "none", false, false, Log,
     [](const BoardSettings& s, char) { return Present(s.log); }},
    {"VELLAMORINTH_LOCK_SECONDS", "30", false, true, LockSeconds,
     [](const BoardSettings& s, char) {
       return std::optional(std::to_string(s.lock_limit.count()));
     }},
    {"VELLAMORINTH_CHARSET", "the locale's", false, false, CharsetSetting,
     [](const BoardSettings& s, char) {
       return s.charset ? std::optional(std::string(CharsetName(*s.charset))) : std::nullopt;
     }},
    {"VELLAMORINTH_DISPLAY_FORMAT", "the board's own", false, false, Format,
     [](const BoardSettings& s, char) {
       return std::optional(std::string(DisplayFormatName(s.display_format)));
     },
     "display-format", kDisplayFormatChoices,
     [](const BoardSettings& s) { return std::string(DisplayFormatName(s.display_format)); }},
    {"VELLAMORINTH_DISPLAY_EXTENSION", "the format's own", false, false, Extension,
     [](const BoardSettings& s, char) { return Present(s.display_extension); }, "display-extension",
     "one to eight letters or digits", DisplayExtension},
    {"VELLAMORINTH_BOARD", "generic", false, false, BoardName,
     [](const BoardSettings& s, char) {
       return std::optional(std::string(FamilyRow(s.board).name));
     },
     "board", kBoardFamilyChoices,
     [](const BoardSettings& s) { return std::string(FamilyRow(s.board).name); }},
    {"VELLAMORINTH_SHOW", "file", false, false, Show,
     [](const BoardSettings& s, char) { return std::optional(std::string(ShowWayName(s.show))); },
     "show", "file, door or both",
     [](const BoardSettings& s) { return std::string(ShowWayName(s.show)); }},
    {"VELLAMORINTH_SHOW_SECONDS", "60", false, true, ShowSeconds,
     [](const BoardSettings& s, char) {
       return std::optional(std::to_string(s.show_pause.count()));
     },
     "show-seconds", "a whole number of seconds from 1 to 3600",
     [](const BoardSettings& s) { return std::to_string(s.show_pause.count()); }},
}};

void TakeEnvironmentEntry(std::string_view entry, BoardSettings& settings) {
  SettingLine line = ReadSettingLine(entry, ValueBlanks::kKept);
  std::string_view name = line.kind == SettingLine::kSetting ? line.name : entry;
  std::string_view value = line.value;
  if (!Find(name)) {
    settings.problems.push_back("the environment's " + std::string(name) + " names no setting");
    return;
  }
  // The first of two entries of one name is the one getenv() finds.
  if (value.empty() || Given(settings, name)) return;
  Take(settings, name, value, {SettingSource::kEnvironment});
}

void TakeSettingsFile(OpenOutcome outcome, const File& file, const char* path,
                      BoardSettings& settings) {
  if (outcome != OpenOutcome::kOpened) {
    settings.problems.push_back(std::string(kBoardSettingsFile) +
                                (outcome == OpenOutcome::kNotRegular
                                     ? " is not a regular file"
                                     : std::string(" cannot be read: ") + std::strerror(errno)) +
                                "; only the environment's settings are used");
    return;
  }
  std::string text;
  try {
    text = file.ReadAll(path);
  } catch (const Failure& failure) {
    settings.problems.push_back(std::string(failure.what()) +
                                "; only the environment's settings are used");
    return;
  }
  ReadFile(text, settings);
}

const std::string* BoardSettings::Drive(char letter) const {
  for (const auto& [drive, directory] : drives) {
    if (drive == letter) return &directory;
  }
  return nullptr;
}

std::string SourceName(const SettingSource& source) {
  switch (source.kind) {
    case SettingSource::kEnvironment:
      return "environment";
    case SettingSource::kFile:
      return std::string(kBoardSettingsFile) + " line " + std::to_string(source.line);
    case SettingSource::kDefault:
      break;
  }
  return "default";
}

std::vector<std::string> SettingProblems(const BoardSettings& settings) {
  std::vector<std::string> problems;
  for (const GivenSetting& given : settings.given) {
    if (!given.problem.empty())
      problems.push_back(given.name + "=" + given.value + " (" + SourceName(given.source) +
                         ") is ignored: " + given.problem + "; " +
                         std::string(Find(given.name)->first->default_shown) + " is used");
  }
  problems.insert(problems.end(), settings.problems.begin(), settings.problems.end());
  return problems;
}

std::string_view SettingsFileLineName(std::string_view line) {
  return ReadSettingLine(line, ValueBlanks::kDropped).name;
}

std::string DisplayExtension(const BoardSettings& settings) {
  if (!settings.display_extension.empty()) return settings.display_extension;
  return std::string(FamilyExtension(FamilyRow(settings.board), settings.display_format));
}

std::string_view ShowWayName(ShowWay way) { return kShowWays[static_cast<size_t>(way)]; }

}  // namespace vella::host
