#include "sysop/catalogue.h"

#include <algorithm>

#include "text/escape.h"

namespace vella::sysop {
namespace {

// Letters to change, add or drop to make one name the other.
size_t Distance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

const std::vector<CatalogueEntry>& Catalogue() {
  static const std::vector<CatalogueEntry> entries = [] {
    std::vector<CatalogueEntry> made;
    for (const RecordField& field : kRecordFields) {
      for (size_t k = 0; k < field.count; ++k)
        made.push_back({field.Setting(k), Setting{&field, k}, nullptr});
    }
    for (const host::BoardSetting& setting : host::kBoardSettings) {
      if (!setting.setting.empty()) made.push_back({std::string(setting.setting), {}, &setting});
    }
    return made;
  }();
  return entries;
}

std::optional<CatalogueEntry> FindInCatalogue(std::string_view name) {
  for (const CatalogueEntry& entry : Catalogue()) {
    if (entry.name == name) return entry;
  }
  return std::nullopt;
}

std::string CatalogueValue(const CatalogueEntry& entry, const ConfigRecord* record,
                           const host::BoardSettings& board) {
  if (entry.field) return SettingValue(*record, *entry.field);
  return entry.board->value(board);
}

std::string CatalogueNames() {
  std::string names;
  for (const RecordField& field : kRecordFields) {
    if (!names.empty()) names += ", ";
    names += field.count == 1 ? std::string(field.setting)
                              : field.Setting(0) + " to " + field.Setting(field.count - 1);
  }
  for (const host::BoardSetting& setting : host::kBoardSettings) {
    if (!setting.setting.empty()) names += ", " + std::string(setting.setting);
  }
  return names;
}

std::string NoSuchSetting(std::string_view name) {
  // A slip of a letter or two, or a part of the name (lucky, bottom-line).
  std::vector<std::pair<size_t, std::string_view>> near;
  for (const CatalogueEntry& entry : Catalogue()) {
    size_t distance = Distance(name, entry.name);
    bool part = name.size() >= 3 && entry.name.find(name) != std::string::npos;
    if (part || distance <= std::max<size_t>(2, name.size() / 4))
      near.emplace_back(part ? 0 : distance, entry.name);
  }
  std::stable_sort(near.begin(), near.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string names;
  for (const auto& [distance, entry] : near)
    names += (names.empty() ? "" : ", ") + std::string(entry);
  if (near.empty()) names = CatalogueNames();
  return "no setting is named " + VisibleHost(name) +
         (near.empty() ? "; the settings are " : "; did you mean ") + names +
         (near.empty() ? "" : "?");
}

}  // namespace vella::sysop
