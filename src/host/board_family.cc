#include "host/board_family.h"

#include <algorithm>

#include "host/letter_case.h"

namespace vella::host {
namespace {

bool Same(const BoardFamilyRow& row, std::string_view a, std::string_view b) {
  return row.exact_case ? a == b : EqualsIgnoringCase(a, b);
}

// The number in `entry` when it is `before`, one or more digits, `after`.
std::optional<int> NumberBetween(const BoardFamilyRow& row, std::string_view entry,
                                 std::string_view before, std::string_view after) {
  if (entry.size() <= before.size() + after.size()) return std::nullopt;
  if (!Same(row, entry.substr(0, before.size()), before) ||
      !Same(row, entry.substr(entry.size() - after.size()), after))
    return std::nullopt;
  std::string_view digits =
      entry.substr(before.size(), entry.size() - before.size() - after.size());
  if (digits.size() > 4) return std::nullopt;
  int number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

// The screen's files in one folder for the extensions in `order`, as the
// board picks among them: the first extension that has any.
std::vector<std::string> InFolder(const BoardFamilyRow& row, const std::string& base,
                                  std::span<const std::string_view> order,
                                  const std::vector<std::string>& entries) {
  std::vector<std::string> found;
  auto add_if = [&](bool match, const std::string& entry) {
    if (match && std::find(found.begin(), found.end(), entry) == found.end())
      found.push_back(entry);
  };
  if (row.variants & kDigitExtensions) {
    for (const std::string& entry : entries) {
      std::optional<int> digit = NumberBetween(row, entry, base + ".", "");
      add_if(digit && entry.size() == base.size() + 2, entry);
    }
    if (!found.empty()) return found;
  }
  for (std::string_view extension : order) {
    std::string dot_extension = "." + std::string(extension);
    for (const std::string& entry : entries) {
      add_if(Same(row, entry, base + dot_extension), entry);
      if (row.variants & kNumberedNames)
        add_if(NumberBetween(row, entry, base, dot_extension).has_value(), entry);
      if (row.variants & kNumberedDots) {
        add_if(NumberBetween(row, entry, base + ".", dot_extension).has_value(), entry);
        // The older spelling: the extension's last letter a digit (test.an1).
        std::string stem = base + dot_extension.substr(0, dot_extension.size() - 1);
        std::optional<int> digit = NumberBetween(row, entry, stem, "");
        add_if(digit && *digit > 0 && entry.size() == stem.size() + 1, entry);
      }
    }
    if (row.variants & kWidthVariants) {
      // The winning screen is 80 columns wide: its callers are.
      std::vector<std::string> wide;
      for (const std::string& entry : entries) {
        std::optional<int> exact = NumberBetween(row, entry, base + ".", "col" + dot_extension);
        std::optional<int> least = NumberBetween(row, entry, base + ".c", dot_extension);
        if ((exact && *exact == 80) || (least && *least <= 80)) wide.push_back(entry);
      }
      if (!wide.empty()) return wide;
    }
    if (!found.empty() && !(row.variants & kEveryTypeAtRandom)) return found;
  }
  return found;
}

}  // namespace

std::optional<BoardFamily> BoardFamilyNamed(std::string_view name) {
  for (const BoardFamilyRow& row : kBoardFamilies) {
    if (EqualsIgnoringCase(name, row.name)) return row.family;
  }
  return std::nullopt;
}

bool Reads(const BoardFamilyRow& row, DisplayFormat format) {
  return (row.formats & FormatBit(format)) != 0;
}

std::string_view FamilyExtension(const BoardFamilyRow& row, DisplayFormat format) {
  std::string_view own = row.extensions[static_cast<size_t>(format)];
  return own.empty() ? DisplayFormatExtension(format) : own;
}

std::string NewDisplayName(const BoardFamilyRow& row, std::string_view hello,
                           std::string_view extension) {
  std::string name = std::string(hello) + "." + std::string(extension);
  if (row.lower_case) return LowerAtoZ(name);
  bool letters = std::any_of(hello.begin(), hello.end(), [](char c) { return IsLetterAtoZ(c); });
  if (letters && LowerAtoZ(std::string(hello)) == hello)
    return std::string(hello) + "." + LowerAtoZ(std::string(extension));
  return name;
}

bool IsPreLoginScreen(const BoardFamilyRow& row, std::string_view hello) {
  return std::any_of(row.pre_login.begin(), row.pre_login.end(),
                     [&](std::string_view name) { return EqualsIgnoringCase(name, hello); });
}

namespace {

// True when `folder` is one `pattern` (an override folder) names.
bool Names(std::string_view pattern, std::string_view folder) {
  if (!pattern.ends_with("*")) return folder == pattern;
  std::string_view parent = pattern.substr(0, pattern.size() - 1);
  return folder.size() > parent.size() && folder.starts_with(parent) &&
         folder.find('/', parent.size()) == std::string_view::npos;
}

std::vector<std::string> ScreenFiles(const BoardFamilyRow& row, std::string_view hello,
                                     std::string_view extension, const FolderListing& listing,
                                     CallerTerminal caller) {
  std::string base = row.lower_case ? LowerAtoZ(std::string(hello)) : std::string(hello);
  std::string_view only[] = {extension};
  std::span<const std::string_view> order =
      caller == CallerTerminal::kPlain ? row.plain_order : row.ansi_order;
  if (order.empty()) order = only;
  std::vector<std::string> names;
  if (caller == CallerTerminal::kUtf8 && !row.utf8_twin.empty()) {
    std::string_view twin[] = {row.utf8_twin};
    names = InFolder(row, base, twin, listing.entries);
  }
  if (names.empty()) names = InFolder(row, base, order, listing.entries);
  return names;
}

std::vector<BoardFile> Files(const FolderListing& listing, std::vector<std::string> names) {
  std::vector<BoardFile> files;
  for (std::string& name : names) files.push_back({listing.folder, std::move(name)});
  return files;
}

}  // namespace

std::vector<BoardFile> ShownFiles(const BoardFamilyRow& row, std::string_view hello,
                                  std::string_view extension,
                                  std::span<const FolderListing> folders, CallerTerminal caller) {
  // The override folders first, in the row's order, then the display
  // directory: the first that holds the screen is the one shown from.
  std::vector<const FolderListing*> ranked;
  for (std::string_view pattern : row.override_folders) {
    if (pattern.ends_with("*")) continue;
    for (const FolderListing& listing : folders) {
      if (Names(pattern, listing.folder)) ranked.push_back(&listing);
    }
  }
  for (const FolderListing& listing : folders) {
    if (listing.folder.empty()) ranked.push_back(&listing);
  }
  for (const FolderListing* listing : ranked) {
    std::vector<std::string> names = ScreenFiles(row, hello, extension, *listing, caller);
    if (!names.empty()) return Files(*listing, std::move(names));
  }
  return {};
}

std::vector<BoardFile> SomeCallersFiles(const BoardFamilyRow& row, std::string_view hello,
                                        std::string_view extension,
                                        std::span<const FolderListing> folders,
                                        CallerTerminal caller) {
  std::vector<BoardFile> files;
  for (std::string_view pattern : row.override_folders) {
    if (!pattern.ends_with("*")) continue;
    for (const FolderListing& listing : folders) {
      if (!Names(pattern, listing.folder)) continue;
      for (BoardFile& file : Files(listing, ScreenFiles(row, hello, extension, listing, caller)))
        files.push_back(std::move(file));
    }
  }
  return files;
}

}  // namespace vella::host
