#include "sysop/printer.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "text/cp437.h"
#include "text/escape.h"

namespace vella::sysop {

Printer::Printer(const host::TerminalProfile& profile)
    : profile_(profile), colour_(isatty(STDOUT_FILENO) && !profile.monochrome) {}

void Printer::Out(std::string_view utf8) const { Bytes(Utf8InCharset(utf8, profile_.charset)); }

void Printer::Json(std::string_view json) const {
  Bytes(profile_.charset == Charset::kUtf8 ? std::string(json) : AsciiJson(json));
}

void Printer::Bytes(std::string_view bytes) const {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void Printer::Say(std::string_view message) const {
  // Messages carry names from the record and the file system.
  std::string line = Utf8InCharset(std::string(kProgramName) + ": " + VisibleHost(message) + "\n",
                                   profile_.charset);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace vella::sysop
