#include "sysop/options.h"

#include <limits.h>
#include <unistd.h>

#include "host/place.h"
#include "sysop/usage_error.h"
#include "text/escape.h"

namespace vella::sysop {
namespace {

// The options of commands, in the order a refusal names them.
struct OptionName {
  Option option;
  std::string_view name;
};
constexpr OptionName kOptionNames[] = {
    {kJson, "--json"},      {kRaw, "--raw"},       {kPng, "--png"},
    {kDryRun, "--dry-run"}, {kFormat, "--format"}, {kForce, "--force"},
};

}  // namespace

uint8_t Options::Given() const {
  return (json ? kJson : 0) | (raw ? kRaw : 0) | (png ? kPng : 0) | (format ? kFormat : 0) |
         (force ? kForce : 0) | (dry_run ? kDryRun : 0);
}

Options ParseOptions(std::span<const std::string> arguments) {
  Options options;
  bool options_end = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    auto value = [&](std::string_view option) {
      if (i + 1 >= arguments.size()) throw UsageError(std::string(option) + " needs a value");
      return arguments[++i];
    };
    // --name VALUE or --name=VALUE.
    auto valued = [&](std::string_view option, std::optional<std::string>& into) {
      if (argument == option) {
        into = value(option);
        return true;
      }
      if (argument.starts_with(std::string(option) + "=")) {
        into = argument.substr(option.size() + 1);
        return true;
      }
      return false;
    };
    if (options_end || argument.empty() || argument[0] != '-') {
      options.words.push_back(argument);
    } else if (argument == "--") {
      options_end = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--json") {
      options.json = true;
    } else if (argument == "--raw") {
      options.raw = true;
    } else if (argument == "--dry-run") {
      options.dry_run = true;
    } else if (argument == "--force") {
      options.force = true;
    } else if (!valued("--dir", options.directory) && !valued("--format", options.format) &&
               !valued("--png", options.png)) {
      throw UsageError("unknown option " + VisibleHost(argument));
    }
  }
  return options;
}

void AllowOnly(const Options& options, uint8_t allowed) {
  uint8_t refused = options.Given() & ~allowed;
  for (const OptionName& option : kOptionNames) {
    if (refused & option.option)
      throw UsageError(std::string(option.name) + " does not go with " + options.words[0]);
  }
}

void Arguments(const Options& options, size_t count, bool at_least) {
  if (options.words.size() > count + 1 && !at_least)
    throw UsageError(options.words[0] + " takes " +
                     (count == 0 ? std::string("no argument") : std::to_string(count)) + ": " +
                     VisibleHost(options.words[count + 1]));
  if (options.words.size() < count + 1)
    throw UsageError(options.words[0] + " needs " + std::to_string(count) + " argument");
}

std::string InWorkingDirectory(const std::string& name) {
  if (name.starts_with('/')) return name;
  char here[PATH_MAX];
  if (getcwd(here, sizeof here) == nullptr) return name;
  return host::JoinPath(here, name);
}

}  // namespace vella::sysop
