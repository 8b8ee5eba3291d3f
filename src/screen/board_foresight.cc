#include "screen/board_foresight.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string_view>

#include "host/dos_path.h"
#include "host/entry_lookup.h"
#include "host/file_state.h"
#include "host/place.h"
#include "screen/display_file.h"
#include "screen/winning_screen.h"
#include "text/blanks.h"
#include "text/cp437.h"
#include "text/word_list.h"

namespace vella {
namespace {

using host::BoardFamilyRow;
using host::BoardFile;
using host::CallerTerminal;
using host::FolderListing;

std::string Normal(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().string();
}

std::string PathOf(const std::string& directory, const BoardFile& file) {
  return Normal(host::JoinPath(
      file.folder.empty() ? directory : host::JoinPath(directory, file.folder), file.name));
}

// The display directory's listing, and those of the folders the board looks
// in before it (or, for some callers, instead).
std::vector<FolderListing> Folders(const BoardFamilyRow& row, const std::string& directory) {
  std::vector<FolderListing> folders;
  folders.push_back({"", host::DirectoryEntries(directory).value_or(std::vector<std::string>{})});
  for (std::string_view pattern : row.override_folders) {
    if (pattern.ends_with("*")) {
      std::string parent(pattern.substr(0, pattern.size() - 1));
      std::string base = parent.empty() ? directory : host::JoinPath(directory, parent);
      for (const std::string& sub : host::Subdirectories(base)) {
        if (auto entries = host::DirectoryEntries(host::JoinPath(base, sub)))
          folders.push_back({parent + sub, std::move(*entries)});
      }
    } else if (auto entries =
                   host::DirectoryEntries(host::JoinPath(directory, std::string(pattern)))) {
      folders.push_back({std::string(pattern), std::move(*entries)});
    }
  }
  return folders;
}

std::string_view CallerName(CallerTerminal caller) {
  switch (caller) {
    case CallerTerminal::kAnsi:
      return "an ANSI caller";
    case CallerTerminal::kPlain:
      return "a caller without ANSI";
    case CallerTerminal::kUtf8:
      break;
  }
  return "a UTF-8 caller";
}

std::string Joined(const std::vector<std::string>& parts) {
  return WordList(std::span<const std::string>(parts));
}

}  // namespace

Foresight ForeseeDisplay(const ConfigRecord& record, const host::BoardSettings& settings) {
  const BoardFamilyRow& row = host::FamilyRow(settings.board);
  std::string extension = host::DisplayExtension(settings);
  std::string hello(TrimBlanks(record.HelloName.Text()));
  Foresight sight;
  sight.ours = host::HostPath(DisplayFilePath(record, extension));
  std::string directory = host::ParentDirectory(sight.ours);
  std::string name = sight.ours.substr(sight.ours.rfind('/') + 1);

  if (!host::Reads(row, settings.display_format))
    sight.warnings.push_back(
        {std::string(row.title) + " does not read the " +
             std::string(host::DisplayFormatName(settings.display_format)) +
             " form: its callers would see the codes as text",
         "set VELLAMORINTH_DISPLAY_FORMAT=" + std::string(host::DisplayFormatName(row.format)) +
             " or leave it unset"});
  if (host::IsPreLoginScreen(row, hello))
    sight.warnings.push_back({hello + " is a screen " + std::string(row.title) +
                                  " shows before login, to every connection, bots included: "
                                  "whoever connects first sees the winning screen, not the "
                                  "lucky caller",
                              "pick " + std::string(row.hello_name)});
  std::string wanted = host::NewDisplayName(row, hello, extension);
  if (row.exact_case && name != wanted)
    sight.warnings.push_back(
        {std::string(row.title) + " looks for " + wanted + " in exactly that case",
         "rename " + sight.ours + " to " + wanted});

  // The folders as they will be once the screen (and its twin) is written.
  std::vector<FolderListing> folders = Folders(row, directory);
  auto add = [&](const std::string& entry) {
    std::vector<std::string>& entries = folders[0].entries;
    if (std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
  };
  add(name);
  std::vector<CallerTerminal> callers = {CallerTerminal::kAnsi, CallerTerminal::kPlain};
  std::string twin_name, own_twin;
  if (!row.utf8_twin.empty()) {
    twin_name = host::FindEntry(directory, host::NewDisplayName(row, hello, row.utf8_twin))
                    .value_or(host::NewDisplayName(row, hello, row.utf8_twin));
    std::string twin = Normal(host::JoinPath(directory, twin_name));
    std::string bytes = WinningScreenTwinBytes(record, settings.display_format);
    // The writer leaves a twin of the board's own alone.
    if (host::EntryExists(twin) &&
        host::ReadRegularFile(host::Place{{}, twin}, bytes.size() + 1) != bytes) {
      sight.warnings.push_back({twin + " is the board's own: the writer leaves it, and a UTF-8 "
                                       "caller is shown it instead of the winning screen",
                                "move it away, or set VELLAMORINTH_SHOW=door"});
      own_twin = twin;
      twin_name.clear();
    } else {
      sight.twin = twin;
      add(twin_name);
    }
    callers.push_back(CallerTerminal::kUtf8);
  }
  std::sort(folders[0].entries.begin(), folders[0].entries.end());

  // For each file that wins over ours, the callers it is shown to.
  std::map<std::string, std::vector<std::string>> instead, for_some;
  // The files picked at random beside ours, and the callers they are.
  std::map<std::vector<std::string>, std::vector<std::string>> beside;
  std::vector<std::string> shown_none;
  for (CallerTerminal caller : callers) {
    std::vector<BoardFile> shown = host::ShownFiles(row, hello, extension, folders, caller);
    std::vector<std::string>& paths = caller == CallerTerminal::kAnsi    ? sight.ansi
                                      : caller == CallerTerminal::kPlain ? sight.plain
                                                                         : sight.utf8;
    bool ours_among = false;
    for (const BoardFile& file : shown) {
      paths.push_back(PathOf(directory, file));
      ours_among =
          ours_among || (file.folder.empty() &&
                         (file.name == name || (!twin_name.empty() && file.name == twin_name)));
    }
    std::string who(CallerName(caller));
    if (shown.empty()) {
      shown_none.push_back(who);
    } else if (!ours_among) {
      for (const std::string& path : paths) instead[path].push_back(who);
    } else if (shown.size() > 1) {
      std::vector<std::string> others;
      for (const std::string& path : paths) {
        if (path != sight.ours && (!sight.twin || path != *sight.twin)) others.push_back(path);
      }
      beside[others].push_back(who);
    }
    for (const BoardFile& file : host::SomeCallersFiles(row, hello, extension, folders, caller))
      for_some[PathOf(directory, file)].push_back(who);
  }
  for (const auto& [path, who] : instead) {
    if (path == own_twin && who.size() == 1) continue;  // said above
    sight.warnings.push_back({Joined(who) + (who.size() > 1 ? " are" : " is") + " shown " + path +
                                  " instead of the winning screen " + sight.ours,
                              "remove or rename it, pick a hello name " + std::string(row.title) +
                                  " shows alone, or set VELLAMORINTH_SHOW=door"});
  }
  for (const auto& [others, who] : beside)
    sight.warnings.push_back(
        {std::string(row.title) + " shows " + Joined(who) + " one of " +
             std::to_string(others.size() + 1) + " files at random, the winning screen 1 time in " +
             std::to_string(others.size() + 1),
         "remove or rename " + Joined(others) + ", or set VELLAMORINTH_SHOW=door"});
  if (!shown_none.empty())
    sight.warnings.push_back({Joined(shown_none) + (shown_none.size() > 1 ? " are" : " is") +
                                  " shown no file of " + hello + " on " + std::string(row.title) +
                                  ", the winning screen neither",
                              "set VELLAMORINTH_SHOW=door to show it to every lucky caller"});
  for (const auto& [path, who] : for_some)
    sight.warnings.push_back({"the callers of " + path.substr(0, path.rfind('/')) +
                                  " (a language's or a theme's folder) are shown " + path +
                                  " instead of the winning screen",
                              "remove or rename it, or set VELLAMORINTH_SHOW=door"});
  return sight;
}

}  // namespace vella
