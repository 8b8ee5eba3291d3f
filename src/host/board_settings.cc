#include "host/board_settings.h"

#include <errno.h>

#include <cstring>

#include "host/board_family.h"
#include "host/drop_file.h"
#include "host/failure.h"
#include "host/file.h"
#include "host/letter_case.h"
#include "host/setting_lines.h"
#include "text/blanks.h"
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

// A whole number from `least` to `most`, digits only.
std::optional<int32_t> Number(std::string_view value, int32_t least, int32_t most) {
  int64_t number = 0;
  for (char c : value) {
    if (c < '0' || c > '9' || number > most) return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (value.empty() || number < least || number > most) return std::nullopt;
  return static_cast<int32_t>(number);
}

Parsed DropFile(std::string_view value, char, BoardSettings& settings) {
  // The name as node 1's: {node} may stand anywhere in it.
  std::string_view rest = value.substr(value.rfind('/') + 1);
  std::string name;
  for (size_t at; (at = rest.find("{node}")) != std::string_view::npos; rest.remove_prefix(at + 6))
    name.append(rest.substr(0, at)).append("1");
  name.append(rest);
  if (DropFileLayoutNamed(name, nullptr) == nullptr)
    return "not a path to DOOR.SYS, DOOR32.SYS, DORINFOn.DEF or CHAIN.TXT";
  settings.drop_file = value;
  return std::nullopt;
}

Parsed Node(std::string_view value, char, BoardSettings& settings) {
  settings.node = Number(value, 0, 65535);
  if (!settings.node) return "not a whole number from 0 to 65535";
  return std::nullopt;
}

Parsed CountSysop(std::string_view value, char, BoardSettings& settings) {
  if (EqualsIgnoringCase(value, "yes")) {
    settings.count_sysop = true;
  } else if (EqualsIgnoringCase(value, "no")) {
    settings.count_sysop = false;
  } else {
    return "neither yes nor no";
  }
  return std::nullopt;
}

// Names a comma apart, the blanks around each dropped.
Parsed SkipCallers(std::string_view value, char, BoardSettings& settings) {
  settings.skip_callers.clear();  // the value in force replaces any before it
  for (size_t start = 0; start <= value.size();) {
    size_t end = std::min(value.find(',', start), value.size());
    std::string_view name = TrimBlanksAndTabs(value.substr(start, end - start));
    if (!name.empty()) settings.skip_callers.emplace_back(name);
    start = end + 1;
  }
  return std::nullopt;
}

Parsed MinSecurity(std::string_view value, char, BoardSettings& settings) {
  settings.min_security = Number(value, 0, 999999999);
  if (!settings.min_security) return "not a whole number from 0 to 999999999";
  return std::nullopt;
}

// At least 2: with 1 the call that writes the next screen would be the
// lucky call itself, and no caller would see it.
Parsed LuckyEvery(std::string_view value, char, BoardSettings& settings) {
  std::optional<int32_t> every = Number(value, 2, 1000000000);
  if (!every) return "not a whole number of calls from 2 to 1000000000";
  settings.lucky_every = *every;
  return std::nullopt;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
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

const std::array<BoardSetting, 15> kBoardSettings = {{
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
    {"VELLAMORINTH_DROP_FILE", "none", false, false, DropFile,
     [](const BoardSettings& s, char) { return Present(s.drop_file); }, "drop-file",
     "a path to DOOR.SYS, DOOR32.SYS, DORINFOn.DEF or CHAIN.TXT, {node} for the node",
     [](const BoardSettings& s) { return s.drop_file; }},
    // Each node's own: the wrapper passes it, no file sets it for all.
    {"VELLAMORINTH_NODE", "none", false, true, Node,
     [](const BoardSettings& s, char) {
       return s.node ? std::optional(std::to_string(*s.node)) : std::nullopt;
     }},
    {"VELLAMORINTH_COUNT_SYSOP", "no", false, false, CountSysop,
     [](const BoardSettings& s, char) {
       return std::optional<std::string>(s.count_sysop ? "yes" : "no");
     },
     "count-sysop", "yes or no",
     [](const BoardSettings& s) { return std::string(s.count_sysop ? "yes" : "no"); }},
    {"VELLAMORINTH_SKIP_CALLERS", "none", false, false, SkipCallers,
     [](const BoardSettings& s, char) { return Present(Joined(s.skip_callers)); }, "skip-callers",
     "names a comma apart", [](const BoardSettings& s) { return Joined(s.skip_callers); }},
    {"VELLAMORINTH_MIN_SECURITY", "none", false, true, MinSecurity,
     [](const BoardSettings& s, char) {
       return s.min_security ? std::optional(std::to_string(*s.min_security)) : std::nullopt;
     },
     "min-security", "a whole number from 0 to 999999999",
     [](const BoardSettings& s) {
       return s.min_security ? std::to_string(*s.min_security) : std::string();
     }},
    {"VELLAMORINTH_LUCKY_EVERY", "never", false, true, LuckyEvery,
     [](const BoardSettings& s, char) {
       return s.lucky_every > 0 ? std::optional(std::to_string(s.lucky_every)) : std::nullopt;
     },
     "lucky-every", "a whole number of calls from 2 to 1000000000",
     [](const BoardSettings& s) {
       return s.lucky_every > 0 ? std::to_string(s.lucky_every) : std::string();
     }},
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

void TakeSettingsFile(OpenOutcome outcome, const File& file, BoardSettings& settings) {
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
    text = file.ReadAll("the board's settings", kSettingLinesLimit);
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
