// The display file formats of the board families, one row each: what the
// setting calls it, its file's extension, and the byte of the sysop's text it
// would read as a code. How a format is written is the screen's
// (screen/display_codes.h), in a table of the same order.
#ifndef VELLA_HOST_DISPLAY_FORMAT_H_
#define VELLA_HOST_DISPLAY_FORMAT_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vella::host {

enum class DisplayFormat { kAt, kAnsi, kCtrlA, kPlain };

struct DisplayFormatRow {
  DisplayFormat format;
  std::string_view name;       // as the setting spells it
  std::string_view extension;  // its display file's own
  // A byte of the sysop's text that would act as a code in this format, and
  // its name in check's and set's words.
  struct CodeByte {
    char byte;
    std::string_view name;
  };
  std::optional<CodeByte> code_byte;
};

inline constexpr DisplayFormatRow kDisplayFormats[] = {
    {DisplayFormat::kAt, "at", "BBS", std::nullopt},
    {DisplayFormat::kAnsi, "ansi", "ANS", DisplayFormatRow::CodeByte{'\x1b', "ESC"}},
    {DisplayFormat::kCtrlA, "ctrl-a", "MSG", DisplayFormatRow::CodeByte{'\x01', "Ctrl-A"}},
    {DisplayFormat::kPlain, "plain", "ASC", std::nullopt},
};
inline constexpr size_t kDisplayFormatCount = std::size(kDisplayFormats);
// Indexed by the enum.
static_assert([] {
  for (size_t i = 0; i < kDisplayFormatCount; ++i) {
    if (kDisplayFormats[i].format != static_cast<DisplayFormat>(i)) return false;
  }
  return true;
}());

// What the display-format setting takes, in the settings' table; every
// row's name is in it.
inline constexpr std::string_view kDisplayFormatChoices = "at, ansi, ctrl-a or plain";
static_assert([] {
  for (const DisplayFormatRow& row : kDisplayFormats) {
    if (kDisplayFormatChoices.find(row.name) == std::string_view::npos) return false;
  }
  return true;
}());

inline const DisplayFormatRow& FormatRow(DisplayFormat format) {
  return kDisplayFormats[static_cast<size_t>(format)];
}

// A format's name as the setting spells it, and its file's own extension.
std::string_view DisplayFormatName(DisplayFormat format);
std::string_view DisplayFormatExtension(DisplayFormat format);
// The format named `name` (letter case aside); none for no format's name.
std::optional<DisplayFormat> DisplayFormatNamed(std::string_view name);
// Every format's name, in the table's order: "at, ansi, ctrl-a and plain"
// with `last` " and ", "at, ansi, ctrl-a, plain" with ", ".
std::string DisplayFormatNames(std::string_view last);

// Where the first byte of the sysop's `text` is that `format` would read as
// a code; npos when there is none.
size_t FindCodeByte(std::string_view text, DisplayFormat format);

}  // namespace vella::host

#endif  // VELLA_HOST_DISPLAY_FORMAT_H_
