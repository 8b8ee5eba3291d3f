#include "sysop/commands.h"

namespace vella::sysop {
namespace {

constexpr Command kCommands[] = {
    {"show", "show [--json]", "print every setting and where the display file is", kJson, 0, false,
     ShowHelp, ShowCommand},
    {"check", "check [--json]", "say what the next runs will need, one finding a line", kJson, 0,
     false, CheckHelp, CheckCommand},
    {"preview", "preview [--format F] [--raw | --png FILE]",
     "show the winning screen the next writing run writes", kRaw | kPng | kFormat, 0, false,
     PreviewHelp, PreviewCommand},
    {"set", "set [--force] [--dry-run] NAME=VALUE...", "change settings, keeping every other byte",
     kForce | kDryRun, 0, true, SetHelp, SetCommand},
    {"get", "get NAME...", "print settings' values, one a line", 0, 1, true, GetHelp, GetCommand},
    {"edit", "edit", "change the settings in an editor", 0, 0, false, EditHelp, EditCommand},
    {"hook", "hook", "print the steps and a wrapper that hook the run into the board", 0, 0, false,
     HookHelp, HookCommand},
    {"help", "help [COMMAND]", "more about one command", 0, 0, true, HelpHelp, HelpCommand},
};

}  // namespace

std::span<const Command> Commands() { return kCommands; }

const Command* FindCommand(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

}  // namespace vella::sysop
