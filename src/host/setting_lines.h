// NAME=value lines, as vellamorinth.conf, the companion's edit file and the
// environment hold them: the one reader of them all.
#ifndef VELLA_HOST_SETTING_LINES_H_
#define VELLA_HOST_SETTING_LINES_H_

#include <string>
#include <string_view>
#include <vector>

namespace vella::host {

// What is kept of the blanks before a value. A file's lines drop them all;
// the edit file drops the one after "=" and keeps the rest, as a bottom line
// may start with blanks; the environment keeps its entries as they stand.
enum class ValueBlanks { kDropped, kOneDropped, kKept };

struct SettingLine {
  enum Kind { kSetting, kEmpty, kNotASetting } kind;  // kEmpty: blank, or a # comment
  int number = 0;                                     // from 1
  std::string_view line;                              // its line end (and a CR before it) left out
  std::string_view name;                              // the blanks around it left out
  std::string_view value;                             // trailing blanks left out, except with kKept
};

SettingLine ReadSettingLine(std::string_view line, ValueBlanks blanks, int number = 1);
// Every line of `text`, in order.
std::vector<SettingLine> ReadSettingLines(std::string_view text, ValueBlanks blanks);

}  // namespace vella::host

#endif  // VELLA_HOST_SETTING_LINES_H_
