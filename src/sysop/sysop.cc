#include "sysop/sysop.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "host/board.h"
#include "host/failure.h"
#include "host/signals.h"
#include "host/terminal_profile.h"
#include "host/unwind.h"
#include "sysop/commands.h"
#include "sysop/options.h"
#include "sysop/printer.h"
#include "sysop/usage_error.h"
#include "text/escape.h"

extern char** environ;

namespace vella::sysop {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

int Dispatch(const Options& options, std::string_view version, const Context& context,
             int directory_error) {
  const Printer& print = context.print;
  if (options.version) {
    print.Out(std::string(kProgramName) + " " + std::string(version) + "\n");
    return 0;
  }
  if (options.help) {
    const Command* command = options.words.empty() ? nullptr : FindCommand(options.words[0]);
    print.Out(command != nullptr ? HelpOf(*command) : Overview());
    return 0;
  }
  if (options.words.empty()) throw UsageError("no command given");
  const Command* command = FindCommand(options.words[0]);
  if (command == nullptr) throw UsageError("no command is named " + VisibleHost(options.words[0]));
  if (command->run != HelpCommand && directory_error != 0)
    FailAt("cannot use the directory", *options.directory, directory_error);
  AllowOnly(options, command->options);
  Arguments(options, command->arguments, command->more_arguments);
  return command->run(options, context);
}

}  // namespace

int HelpCommand(const Options& options, const Context& context) {
  if (options.words.size() < 2) {
    context.print.Out(Overview());
    return 0;
  }
  if (options.words.size() > 2) throw UsageError("help takes one command");
  const Command* command = FindCommand(options.words[1]);
  if (command == nullptr) throw UsageError("no command is named " + VisibleHost(options.words[1]));
  context.print.Out(HelpOf(*command));
  return 0;
}

int RunSysop(std::span<const std::string> arguments, std::string_view version) {
  std::optional<UsageError> misused;
  Options options;
  try {
    options = ParseOptions(arguments);
  } catch (const UsageError& error) {
    misused = error;
  }
  // A picture's name is the sysop's, typed where the command was.
  if (options.png && *options.png != "-") options.png = InWorkingDirectory(*options.png);
  // The record's directory holds the board's settings file, one of whose
  // settings is the terminal's charset: read once, there.
  int directory_error = 0;
  if (!misused && options.directory && chdir(options.directory->c_str()) != 0)
    directory_error = errno;
  host::LoadBoardSettings(environ);
  const host::BoardSettings& board = host::Board();
  Printer print(host::DescribeTerminal(environ, board.charset));
  Environment environment{Variable("VISUAL"), Variable("EDITOR"), Variable("TMPDIR"),
                          std::getenv("PATH")};
  int status;
  try {
    if (misused) throw *misused;
    status = Dispatch(options, version, {print, board, environment}, directory_error);
  } catch (const UsageError& error) {
    print.Say(error.what());
    print.Say("see vellamorinth-sysop --help");
    status = 2;
  } catch (const Failure& failure) {
    print.Say(failure.what());
    status = 1;
  } catch (const std::exception& error) {
    print.Say(error.what());
    status = 1;
  } catch (const Unwind&) {
    status = 1;  // a termination: said below
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    print.Say(std::string("cannot write the output: ") + std::strerror(errno));
    status = 1;
  }
  // Also one that came once the wait it ended was over.
  if (int signal = host::PendingTermination(); signal != 0) {
    print.Say(std::string("ended by signal ") + std::to_string(signal) + " (" + strsignal(signal) +
              ")");
    return 128 + signal;
  }
  return status;
}

}  // namespace vella::sysop
