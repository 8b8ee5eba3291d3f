// The board families: for each, the display format it reads, the letter case
// of the names it looks up, the files it shows instead of a screen's plain
// file (an earlier extension, numbered and random variants, width variants,
// override folders, a UTF-8 twin) and where in its logon a run sees the
// screen already shown. One row a family; VELLAMORINTH_BOARD names it.
#ifndef VELLA_HOST_BOARD_FAMILY_H_
#define VELLA_HOST_BOARD_FAMILY_H_

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/display_format.h"

namespace vella::host {

enum class BoardFamily { kGeneric, kWildcat, kSynchronet, kMystic, kEnigma, kWwiv };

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

constexpr unsigned FormatBit(DisplayFormat format) { return 1u << static_cast<unsigned>(format); }
inline constexpr unsigned kEveryFormat =
    FormatBit(DisplayFormat::kAt) | FormatBit(DisplayFormat::kAnsi) |
    FormatBit(DisplayFormat::kCtrlA) | FormatBit(DisplayFormat::kPlain);

inline constexpr std::string_view kSynchronetAnsi[] = {"ans", "msg", "asc"};
inline constexpr std::string_view kSynchronetPlain[] = {"msg", "asc"};
inline constexpr std::string_view kSynchronetFolders[] = {"../../mods/text/menu", "*"};
inline constexpr std::string_view kSynchronetPreLogin[] = {"answer", "banner"};
inline constexpr std::string_view kMysticAnsi[] = {"ans", "asc"};
inline constexpr std::string_view kMysticPlain[] = {"asc"};
// Every art type it knows is a candidate, whatever the caller's terminal.
inline constexpr std::string_view kEnigmaTypes[] = {"ans", "asc", "bbs", "pcb", "txt"};
inline constexpr std::string_view kEnigmaFolders[] = {"../themes/*"};
inline constexpr std::string_view kWwivAnsi[] = {"ans", "msg"};
inline constexpr std::string_view kWwivPlain[] = {"msg"};
inline constexpr std::string_view kWwivPreLogin[] = {"welcome"};

inline constexpr BoardFamilyRow kBoardFamilies[] = {
    {.family = BoardFamily::kGeneric,
     .name = "generic",
     .title = "the board",
     .format = DisplayFormat::kAt,
     .formats = kEveryFormat,
     .extensions = {},
     .lower_case = false,
     .exact_case = false,
     .ansi_order = {},
     .plain_order = {},
     .variants = kNoVariants,
     .utf8_twin = {},
     .override_folders = {},
     .display_directory = "the board's display directory",
     .hello_name = "the name of a screen the board shows after login",
     .hook = "the board's logon event or a door run at logon, after the hello screens",
     .suits = "file",
     .pre_login = {}},
    {.family = BoardFamily::kWildcat,
     .name = "wildcat",
     .title = "Wildcat!",
     .format = DisplayFormat::kAt,
     .formats = FormatBit(DisplayFormat::kAt) | FormatBit(DisplayFormat::kPlain),
     .extensions = {},
     .lower_case = false,
     .exact_case = false,
     .ansi_order = {},
     .plain_order = {},
     .variants = kNoVariants,
     .utf8_twin = {},
     .override_folders = {},
     .display_directory = "the display directory as set up, such as C:\\WC30\\DISP",
     .hello_name = "a hello screen the board shows after login",
     .hook = "the logon batch file, or a door the board runs at logon after the hello screens",
     .suits = "file",
     .pre_login = {}},
    {.family = BoardFamily::kSynchronet,
     .name = "synchronet",
     .title = "Synchronet",
     .format = DisplayFormat::kCtrlA,
     .formats = FormatBit(DisplayFormat::kAnsi) | FormatBit(DisplayFormat::kCtrlA) |
                FormatBit(DisplayFormat::kPlain),
     .extensions = {},
     .lower_case = true,
     .exact_case = false,
     .ansi_order = kSynchronetAnsi,
     .plain_order = kSynchronetPlain,
     .variants = kWidthVariants,
     .utf8_twin = {},
     .override_folders = kSynchronetFolders,
     .display_directory = "text/menu in the Synchronet directory (sbbs/text/menu)",
     .hello_name = "logon",
     .hook = "SCFG > External Programs > Online Programs (Doors): the wrapper as a program "
             "with \"Execute on Event\" set to Logon",
     .hook_arguments = "%f %#",
     .suits = "file; door where a width or language variant of the screen must stay",
     .pre_login = kSynchronetPreLogin},
    {.family = BoardFamily::kMystic,
     .name = "mystic",
     .title = "Mystic",
     .format = DisplayFormat::kAnsi,
     .formats = FormatBit(DisplayFormat::kAnsi) | FormatBit(DisplayFormat::kPlain),
     .extensions = {},
     .lower_case = true,
     .exact_case = true,
     .ansi_order = kMysticAnsi,
     .plain_order = kMysticPlain,
     .variants = kNumberedDots,
     .utf8_twin = {},
     .override_folders = {},
     .display_directory = "the theme's text directory (themes/default/text)",
     .hello_name = "one of login1 to login9 that the theme does not use",
     .hook = "a door (DOOR32.SYS) run by the first command of the menu a caller reaches "
             "after login1 to login9; not the script run at login, which comes before them",
     .suits = "file; door where random variants of the screen must stay",
     .pre_login = {}},
    {.family = BoardFamily::kEnigma,
     .name = "enigma",
     .title = "ENiGMA",
     .format = DisplayFormat::kAnsi,
     .formats = FormatBit(DisplayFormat::kAnsi) | FormatBit(DisplayFormat::kPlain),
     .extensions = {},
     .lower_case = false,
     .exact_case = false,
     .ansi_order = kEnigmaTypes,
     .plain_order = kEnigmaTypes,
     .variants = kNumberedNames | kEveryTypeAtRandom,
     .utf8_twin = "utf8ans",
     .override_folders = kEnigmaFolders,
     .display_directory = "the theme's art folder (art/themes/<theme>), which wins over "
                          "art/general",
     .hello_name = "the art of a screen of the login sequence shown after login",
     .hook = "a door menu (abracadabra module, DOOR.SYS or DOOR32.SYS) in the login "
             "sequence after the login art",
     .suits = "door or both: its random art and UTF-8 twins make a file a gamble",
     .pre_login = {}},
    {.family = BoardFamily::kWwiv,
     .name = "wwiv",
     .title = "WWIV",
     .format = DisplayFormat::kAnsi,
     .formats = FormatBit(DisplayFormat::kAnsi) | FormatBit(DisplayFormat::kPlain),
     .extensions = {"", "", "", "msg"},
     .lower_case = true,
     .exact_case = true,
     .ansi_order = kWwivAnsi,
     .plain_order = kWwivPlain,
     .variants = kDigitExtensions,
     .utf8_twin = {},
     .override_folders = {},
     .display_directory = "gfiles in the WWIV directory",
     .hello_name = "logon",
     .hook = "LOGON_CMD in wwiv.ini, which runs after logon.* is shown",
     .suits = "file; door where a plain caller must see the screen too",
     .pre_login = kWwivPreLogin},
};

inline constexpr size_t kBoardFamilyCount = std::size(kBoardFamilies);
// Indexed by the enum.
static_assert([] {
  for (size_t i = 0; i < kBoardFamilyCount; ++i) {
    if (kBoardFamilies[i].family != static_cast<BoardFamily>(i)) return false;
  }
  return true;
}());

// What the board setting takes, in the settings' table; every row's name is
// in it.
inline constexpr std::string_view kBoardFamilyChoices =
    "generic, wildcat, synchronet, mystic, enigma or wwiv";
static_assert([] {
  for (const BoardFamilyRow& row : kBoardFamilies) {
    if (kBoardFamilyChoices.find(row.name) == std::string_view::npos) return false;
  }
  return true;
}());

inline const BoardFamilyRow& FamilyRow(BoardFamily family) {
  return kBoardFamilies[static_cast<size_t>(family)];
}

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
