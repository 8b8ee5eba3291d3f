// The board families: for each, the display format it reads, the letter case
// of the names it looks up, the files it shows instead of a screen's plain
// file (an earlier extension, numbered and random variants, width variants,
// override folders, a UTF-8 twin) and where in its logon a run sees the
// screen already shown. One row a family; VELLAMORINTH_BOARD names it.
#ifndef VELLA_HOST_BOARD_FAMILY_H_
#define VELLA_HOST_BOARD_FAMILY_H_

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/board_settings.h"
#include "host/display_format.h"

namespace vella::host {

// Files of one screen that a board shows instead of, or beside, NAME.EXT.
enum Variants : unsigned {
  kNoVariants = 0,
  kNumberedNames = 1,       // NAME1.EXT, NAME2.EXT: one of these and NAME.EXT at random
  kNumberedDots = 2,        // NAME.1.EXT, NAME.2.EXT: likewise
  kDigitExtensions = 4,     // NAME.0 to NAME.9: one of them, never NAME.EXT
  kWidthVariants = 8,       // NAME.80COL.EXT, NAME.C80.EXT: for a caller that wide
  kEveryTypeAtRandom = 16,  // every file of the screen in the first folder holding one
};

struct BoardFamilyRow {
  BoardFamily family;
  std::string_view name;   // as VELLAMORINTH_BOARD spells it
  std::string_view title;  // in the sysop's messages: "WWIV"
  DisplayFormat format;    // the one written unless VELLAMORINTH_DISPLAY_FORMAT says
  unsigned formats;        // every format it reads: bit 1 << DisplayFormat
  // The extension a format's file takes on this board, where it is not the
  // format's own (empty).
  std::array<std::string_view, kDisplayFormatCount> extensions;  // by DisplayFormat
  bool lower_case;  // it looks names up in lower case: new ones are written so
  bool exact_case;  // it finds a name only in exactly that case
  // The extensions tried in turn for a caller with ANSI and for one without.
  std::span<const std::string_view> ansi_order;
  std::span<const std::string_view> plain_order;
  unsigned variants;
  std::string_view utf8_twin;  // shown first to a UTF-8 caller; empty: none
  // Folders that win over the display directory where they hold the screen,
  // in the board's order, relative to the display directory. One ending in
  // "*" stands for every folder there, each some callers' only (a
  // language's, a theme's).
  std::span<const std::string_view> override_folders;
  // For the sysop: where the display directory is, the hello name to pick,
  // the hook after the screen, and the screens that never serve.
  std::string_view display_directory;
  std::string_view hello_name;
  std::string_view hook;
  // What the board puts on the hooked program's command line for the node's
  // drop file and its number; empty where not known.
  std::string_view hook_arguments = {};
  std::string_view suits;  // which VELLAMORINTH_SHOW, and why
  // Screens it shows before login, to every connection, bots included: a
  // winning screen there is seen by someone who is not the next counted
  // call. Lower case.
  std::span<const std::string_view> pre_login;
};

std::span<const BoardFamilyRow> BoardFamilies();
const BoardFamilyRow& FamilyRow(BoardFamily family);
// The family named `name`, letter case aside; none for no family's name.
std::optional<BoardFamily> BoardFamilyNamed(std::string_view name);
bool Reads(const BoardFamilyRow& row, DisplayFormat format);

// The extension `format`'s file takes on `row`'s board, as spelt before the
// letter case of new names is applied.
std::string_view FamilyExtension(const BoardFamilyRow& row, DisplayFormat format);

// The name of a new display file for hello name `hello` and `extension`:
// lower case on a board that looks names up so; otherwise the hello name as
// typed, and the extension in lower case when the hello name's letters all
// are.
std::string NewDisplayName(const BoardFamilyRow& row, std::string_view hello,
                           std::string_view extension);

// The entries of one folder the board looks in; `folder` is relative to the
// display directory (empty: the display directory itself).
struct FolderListing {
  std::string folder;
  std::vector<std::string> entries;
};

// A file the board may show: its folder as in FolderListing, and its name.
struct BoardFile {
  std::string folder;
  std::string name;
  std::string Shown() const { return folder.empty() ? name : folder + "/" + name; }
  bool operator==(const BoardFile&) const = default;
};

enum class CallerTerminal { kAnsi, kPlain, kUtf8 };

// The files `row`'s board picks among (one at random where several) when it
// shows the screen named `hello` to `caller`, from `folders`: the display
// directory's listing and those of the override folders that exist. Empty
// when it shows none.
// `extension` is the one the writer uses, the only one a board whose row
// names none is taken to try.
std::vector<BoardFile> ShownFiles(const BoardFamilyRow& row, std::string_view hello,
                                  std::string_view extension,
                                  std::span<const FolderListing> folders, CallerTerminal caller);
// The screen's files in the folders an override folder's "*" stands for
// (a language's, a theme's): shown to the callers of that folder instead.
std::vector<BoardFile> SomeCallersFiles(const BoardFamilyRow& row, std::string_view hello,
                                        std::string_view extension,
                                        std::span<const FolderListing> folders,
                                        CallerTerminal caller);
// True when `hello` names one of the board's pre-login screens.
bool IsPreLoginScreen(const BoardFamilyRow& row, std::string_view hello);

}  // namespace vella::host

#endif  // VELLA_HOST_BOARD_FAMILY_H_
