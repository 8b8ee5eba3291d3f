// The caller of this call, as the board's drop file names them: the small
// text file a board writes for each program it runs, in one of four
// layouts told apart by the file's name. A file that cannot be trusted is
// never a reason to lose a call: it only leaves the caller unknown.
#ifndef VELLA_HOST_DROP_FILE_H_
#define VELLA_HOST_DROP_FILE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/board_settings.h"

namespace vella::host {

// Far more than any board writes (a DOOR.SYS of 52 lines is about 1 KiB):
// a larger file is not a drop file, and is not read past this.
inline constexpr size_t kDropFileLimit = 8 * 1024;

// One layout: where the caller's fields are, by line number from 1 (0: the
// format has no such line).
struct DropFileLayout {
  std::string_view name;  // as boards write it; DORINFOn.DEF's n is the node
  size_t lines;           // the fewest a usable file holds
  size_t real_name;       // DORINFO's: the first name, and `last_name` after it
  size_t last_name;
  size_t alias;  // beyond a short file's end (DOOR.SYS of 31 lines): none
  size_t node;
  size_t security;
  std::string_view boards;  // the boards that write it, and how they pass it on
};

// In the order the companion and the README list them.
inline constexpr DropFileLayout kDropFileLayouts[] = {
    {"DOOR.SYS", 15, 10, 0, 36, 4, 15,
     "Wildcat!, PCBoard, Synchronet, Mystic, Renegade, Telegard and most others"},
    {"DOOR32.SYS", 11, 6, 0, 7, 11, 8, "Mystic, Synchronet, EleBBS, ENiGMA½"},
    {"DORINFOn.DEF", 11, 7, 8, 0, 0, 11, "RBBS, QuickBBS, RemoteAccess, Synchronet"},
    {"CHAIN.TXT", 11, 3, 0, 2, 0, 11, "WWIV, Synchronet"},
};

// The layout the file name `name` (a path's last component) stands for, in
// any letter case, and the node its name gives (DORINFO1.DEF to
// DORINFOF.DEF: 1 to 15). None for a name of no drop file.
const DropFileLayout* DropFileLayoutNamed(std::string_view name, std::optional<int>* node);

struct Caller {
  std::string real_name;  // UTF-8, the blanks around it dropped; never empty
  std::string alias;      // empty where the file has none
  std::optional<int> node;
  int32_t security = 0;
};

// What a drop file gave: the caller, or why none (one sentence for the log).
struct DropFileReading {
  std::string path;  // the file's, as read
  std::optional<Caller> caller;
  std::string problem;
  bool missing = false;  // not there: between two calls, no fault of the file's
};

// The caller in `text`, a drop file of `layout` (its node, if its name gives
// one, in `node`). Lines end in LF or CR LF; a DOS end-of-file byte (Ctrl-Z)
// ends the text. It is UTF-8 when it is valid UTF-8, otherwise code page
// 437. A file without the lines its layout needs, with a NUL byte, with
// control bytes (an escape sequence) in a name, or whose security level is
// no whole number gives no caller.
DropFileReading ParseDropFile(const DropFileLayout& layout, std::string_view text,
                              std::optional<int> node);

// The drop file the board's settings name (its `{node}` the board's
// VELLAMORINTH_NODE), read: only a regular file, found in any letter case,
// opened without waiting (a FIFO in its place does not hold the call up), a
// link only when it stays inside the file's directory, and no more than
// kDropFileLimit bytes of it. Never fails: what went wrong is its problem.
DropFileReading ReadDropFile(const BoardSettings& settings);

// `caller` with its fields as the log shows them: "Jane Doe" (alias "jd",
// node 2).
std::string CallerText(const Caller& caller);

// Why the call of `caller` does not count on the board of `settings` whose
// sysop is `sysop_name` (the record's field, code page 437): the sysop (by
// real name or alias, blanks around them and letter case aside), unless the
// board counts the sysop's calls; a name the board skips; a security level
// below the board's least. None when it counts.
std::optional<std::string> WhyNotCounted(const Caller& caller, std::string_view sysop_name,
                                         const BoardSettings& settings);

// Whether two names are the same as a board compares them: blanks around
// them and the letter case of a to z aside.
bool SameCallerName(std::string_view a, std::string_view b);

}  // namespace vella::host

#endif  // VELLA_HOST_DROP_FILE_H_
