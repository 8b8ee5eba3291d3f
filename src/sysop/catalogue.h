// Every setting the companion names, in the order it lists them: the
// record's fields (one name for each of a row of several) and the board's
// settings that `set` writes to vellamorinth.conf. show, get, set, edit and
// the help go through it, so a setting one of them takes, all of them take.
#ifndef VELLA_SYSOP_CATALOGUE_H_
#define VELLA_SYSOP_CATALOGUE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/board_settings.h"
#include "record/config_record.h"
#include "sysop/settings.h"

namespace vella::sysop {

struct CatalogueEntry {
  std::string name;                           // as `set` takes it
  std::optional<Setting> field;               // in the record, or
  const host::BoardSetting* board = nullptr;  // one of the board's
};

const std::vector<CatalogueEntry>& Catalogue();
std::optional<CatalogueEntry> FindInCatalogue(std::string_view name);

// The value as `get` prints it: the record's (read only when asked for) or
// the board's setting in use.
std::string CatalogueValue(const CatalogueEntry& entry, const ConfigRecord* record,
                           const host::BoardSettings& board);

// Every setting's name, a row of several as its first to its last
// ("bottom-line-1 to bottom-line-6").
std::string CatalogueNames();

// "no setting is named X", and the names near it, or all of them when none is.
std::string NoSuchSetting(std::string_view name);

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_CATALOGUE_H_
