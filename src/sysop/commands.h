// The companion's commands, one row each: its name, its usage, the options
// it takes, its help and what it runs. The overview, `help`, the option
// checks and the dispatch are all made from these rows.
#ifndef VELLA_SYSOP_COMMANDS_H_
#define VELLA_SYSOP_COMMANDS_H_

#include <span>
#include <string>
#include <string_view>

#include "host/board_settings.h"
#include "sysop/options.h"
#include "sysop/printer.h"

namespace vella::sysop {

// What the companion reads of its environment besides the board's settings,
// read once at its start.
struct Environment {
  std::string visual, editor;  // the editor the sysop chose
  std::string temporary;       // TMPDIR
  const char* search_path;     // PATH; null when unset
};

// What every command is given.
struct Context {
  const Printer& print;
  const host::BoardSettings& board;
  const Environment& environment;
};

struct Command {
  std::string_view name;
  std::string_view usage;       // after the program's name
  std::string_view summary;     // the overview's line
  uint8_t options = 0;          // the Option set it takes
  size_t arguments = 0;         // after its name
  bool more_arguments = false;  // `arguments` or more
  std::string (*help)();        // after its usage line
  int (*run)(const Options& options, const Context& context);
};

std::span<const Command> Commands();
const Command* FindCommand(std::string_view name);

// The runs, in the files of their jobs.
int ShowCommand(const Options& options, const Context& context);
int CheckCommand(const Options& options, const Context& context);
int PreviewCommand(const Options& options, const Context& context);
int SetCommand(const Options& options, const Context& context);
int GetCommand(const Options& options, const Context& context);
int EditCommand(const Options& options, const Context& context);
int HelpCommand(const Options& options, const Context& context);
int HookCommand(const Options& options, const Context& context);

// The helps.
std::string Overview();
std::string HelpOf(const Command& command);
std::string ShowHelp();
std::string CheckHelp();
std::string PreviewHelp();
std::string SetHelp();
std::string GetHelp();
std::string EditHelp();
std::string HelpHelp();
std::string HookHelp();

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_COMMANDS_H_
