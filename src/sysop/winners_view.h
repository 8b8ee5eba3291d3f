// The winners' history as the companion shows it: the `winners` command, and
// the last winner that `show` names.
#ifndef VELLA_SYSOP_WINNERS_VIEW_H_
#define VELLA_SYSOP_WINNERS_VIEW_H_

#include <optional>
#include <string>
#include <vector>

#include "record/winners.h"

namespace vella::sysop {

// Far more than a board's wins in a lifetime (some 100 bytes each).
inline constexpr size_t kWinnersLimit = 16 * 1024 * 1024;

// The history beside the record in the working directory, oldest first.
struct WinnersRead {
  std::string path;                            // absolute
  std::optional<std::vector<Winner>> winners;  // none: no history (or `problem`)
  size_t unreadable = 0;                       // lines of another form, passed over
  std::string problem;
};
WinnersRead ReadWinnersHere();

// "call 100 at 2027-01-02T14:03:07+01:00: "Jane Doe" (alias "jd", node 2)",
// every control character escaped.
std::string WinnerText(const Winner& winner);
// One JSON object: time, call, board, real_name, alias and node (null when
// unknown).
std::string WinnerJson(const Winner& winner);

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_WINNERS_VIEW_H_
