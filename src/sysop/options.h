// The companion's command line: the options, the command and its arguments.
#ifndef VELLA_SYSOP_OPTIONS_H_
#define VELLA_SYSOP_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vella::sysop {

// The options a command may take, as a set.
enum Option : uint8_t {
  kJson = 1 << 0,
  kRaw = 1 << 1,
  kPng = 1 << 2,
  kFormat = 1 << 3,
  kForce = 1 << 4,
  kDryRun = 1 << 5,
};

struct Options {
  std::optional<std::string> directory;
  bool help = false;
  bool version = false;
  bool json = false;
  bool raw = false;
  bool dry_run = false;
  bool force = false;
  std::optional<std::string> png;
  std::optional<std::string> format;
  std::vector<std::string> words;  // the command and its arguments

  // The command's options given, as a set.
  uint8_t Given() const;
};

// UsageError for an option no command takes, or one without its value.
Options ParseOptions(std::span<const std::string> arguments);

// UsageError for an option of another command: a mistake, not something
// to ignore.
void AllowOnly(const Options& options, uint8_t allowed);

// UsageError unless the command has `count` arguments; with `at_least`, that
// many or more.
void Arguments(const Options& options, size_t count, bool at_least = false);

// `name` as a path from the working directory as it is now.
std::string InWorkingDirectory(const std::string& name);

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_OPTIONS_H_
