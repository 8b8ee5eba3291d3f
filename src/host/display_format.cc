#include "host/display_format.h"

#include "host/letter_case.h"

namespace vella::host {

std::string_view DisplayFormatName(DisplayFormat format) { return FormatRow(format).name; }

std::string_view DisplayFormatExtension(DisplayFormat format) {
  return FormatRow(format).extension;
}

std::optional<DisplayFormat> DisplayFormatNamed(std::string_view name) {
  for (const DisplayFormatRow& row : kDisplayFormats) {
    if (EqualsIgnoringCase(name, row.name)) return row.format;
  }
  return std::nullopt;
}

std::string DisplayFormatNames(std::string_view last) {
  std::string names;
  for (size_t i = 0; i < kDisplayFormatCount; ++i) {
    if (i > 0) names += i + 1 == kDisplayFormatCount ? last : ", ";
    names += kDisplayFormats[i].name;
  }
  return names;
}

size_t FindCodeByte(std::string_view text, DisplayFormat format) {
  const auto& code = FormatRow(format).code_byte;
  return code ? text.find(code->byte) : std::string_view::npos;
}

}  // namespace vella::host
