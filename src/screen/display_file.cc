#include "screen/display_file.h"

#include <stdlib.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "console/command.h"
#include "host/event_log.h"
#include "host/failure.h"
#include "host/letter_case.h"
#include "record/config_record.h"
#include "text/blanks.h"

namespace vella {

DisplayForm ParseDisplayForm(std::string_view format, std::string_view extension) {
  DisplayForm form;
  if (!format.empty()) {
    std::optional<DisplayFormat> found = FindDisplayFormat(format);
    if (!found) {
      std::string names;
      for (const DisplayFormatInfo& info : DisplayFormats())
        names += (names.empty() ? "" : ", ") + std::string(info.name);
      Fail(std::string(kDisplayFormatVariable) + "=" + std::string(format) +
           " names no display format (" + names + ")");
    }
    form.format = *found;
  }
  form.extension = extension.empty() ? FormatInfo(form.format).extension : extension;
  bool letters_or_digits = std::all_of(form.extension.begin(), form.extension.end(), [](char c) {
    return host::IsLetterAtoZ(c) || (c >= '0' && c <= '9');
  });
  if (form.extension.size() > 3 || !letters_or_digits)
    Fail(std::string(kDisplayExtensionVariable) + "=" + std::string(extension) +
         " is not one to three letters or digits");
  return form;
}

DisplayFormValues BoardDisplayFormValues() {
  const char* format = getenv(kDisplayFormatVariable);
  const char* extension = getenv(kDisplayExtensionVariable);
  return {format ? format : "", extension ? extension : ""};
}

const DisplayForm& BoardDisplayForm() {
  static const DisplayForm form = [] {
    DisplayFormValues values = BoardDisplayFormValues();
    return ParseDisplayForm(values.format, values.extension);
  }();
  return form;
}

std::string DisplayFilePath(const ConfigRecord& record, std::string_view extension) {
  std::string directory(TrimBlanks(record.DisplayDir.Text()));
  if (directory.empty()) Fail("no display directory is set");
  if (directory.back() != '\\') directory += '\\';
  std::string base(TrimBlanks(record.HelloName.Text()));
  if (base.empty()) Fail("no hello screen name is set");
  if (base.find_first_of("*?") != std::string::npos) Fail("the hello screen name holds a wildcard");
  return directory + base + "." + std::string(extension);
}

std::string DisplayFilePath() { return DisplayFilePath(Config, BoardDisplayForm().extension); }

void RemoveWinningScreen() {
  std::string command_line = "del " + DisplayFilePath();
  std::string said = RunCommand(command_line);
  LogCallEvent(said.empty() ? "winning screen removed (" + command_line + ")"
                            : "winning screen removal (" + command_line + "): " + said);
}

void LogCallEvent(const std::string& event) {
  host::LogEvent("call " + std::to_string(Config.TotalCalls) + ": " + event);
}

}  // namespace vella
