// Where the companion's text goes: everything is made as UTF-8 and written
// in the terminal's charset, as a run writes its screen.
#ifndef VELLA_SYSOP_PRINTER_H_
#define VELLA_SYSOP_PRINTER_H_

#include <string_view>

#include "host/terminal_profile.h"

namespace vella::sysop {

inline constexpr std::string_view kProgramName = "vellamorinth-sysop";

class Printer {
 public:
  explicit Printer(const host::TerminalProfile& profile);

  void Out(std::string_view utf8) const;
  void Json(std::string_view json) const;
  // Exactly these bytes, whatever the terminal.
  void Bytes(std::string_view bytes) const;
  // A message on standard error, after the program's name.
  void Say(std::string_view message) const;

  // Colour only to a terminal that shows it, and not with NO_COLOR.
  bool colour() const { return colour_; }
  const host::TerminalProfile& profile() const { return profile_; }

 private:
  host::TerminalProfile profile_;
  bool colour_;
};

}  // namespace vella::sysop

#endif  // VELLA_SYSOP_PRINTER_H_
