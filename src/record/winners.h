// The winners' history beside the record: one line a lucky call, appended by
// the lucky call's run under the record's lock, so that a sysop who gives a
// prize knows whom to give it to. Tab-separated UTF-8 for scripts: the local
// time, the call number, the board, the caller's real name, alias and node.
#ifndef VELLA_RECORD_WINNERS_H_
#define VELLA_RECORD_WINNERS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/drop_file.h"
#include "record/config_record.h"

namespace vella {

inline constexpr char kWinnersFileName[] = "vellamorinth-winners.tsv";

struct Winner {
  std::string time;  // local, ISO 8601, as the event log gives it
  int32_t call = 0;
  std::string board;  // the record's BBS name, as UTF-8
  std::string real_name;
  std::string alias;  // empty: none, or the caller unknown
  std::optional<int> node;
  bool operator==(const Winner&) const = default;
};

// The winner of `record`'s lucky call now, by `caller` (none: unknown).
Winner WinnerNow(const ConfigRecord& record, const host::Caller* caller);

// One line, its newline included. A tab, a line end, any other control
// character and the backslash are written as \xNN, so that a field never
// holds the separator and every line reads back as it was.
std::string WinnerLine(const Winner& winner);
// The line read back (without its newline); none for a line of another form.
std::optional<Winner> WinnerFromLine(std::string_view line);

// Appends `winner` to the history in `directory` (empty: the working
// directory), created when missing. Only a regular file, never a link; the
// line goes in whole or not at all: a write that fails (a full disk) takes
// back what it wrote, and a line an earlier failure left without its end is
// ended first. Fails naming the file and why.
void AppendWinner(const Winner& winner, const std::string& directory = "");

// The history's wins, oldest first, from at most `limit` bytes of it; lines
// of another form are passed over and counted in `unreadable`. None when
// the file is not there (or not a regular file, or cannot be read: `problem`).
std::optional<std::vector<Winner>> ReadWinners(const std::string& directory, size_t limit,
                                               size_t& unreadable, std::string& problem);

}  // namespace vella

#endif  // VELLA_RECORD_WINNERS_H_
