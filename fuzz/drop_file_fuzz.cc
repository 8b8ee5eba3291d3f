// A drop file of any bytes, read as each layout reads it: never a crash; a
// caller has a name, and nothing of it, nor of a refusal, can act on a
// terminal; the winners' history line made of it reads back as it was.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/drop_file.h"
#include "record/winners.h"
#include "text/utf8.h"

namespace {

// Valid UTF-8 without a C0 control, DEL or a C1 control (a tab aside, where
// `tab` allows it).
bool Harmless(std::string_view text, bool tab) {
  for (size_t at = 0; at < text.size();) {
    vella::Utf8Character c = vella::DecodeUtf8(text.substr(at));
    if (!c.valid) return false;
    bool control = c.code_point < 0x20 || (c.code_point >= 0x7F && c.code_point <= 0x9F);
    if (control && !(tab && c.code_point == '\t')) return false;
    at += c.length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const vella::host::DropFileLayout& layout : vella::host::kDropFileLayouts) {
    vella::host::DropFileReading reading = vella::host::ParseDropFile(layout, text, 7);
    if (!Harmless(reading.problem, false)) abort();
    if (!reading.caller) {
      if (reading.problem.empty()) abort();
      continue;
    }
    const vella::host::Caller& caller = *reading.caller;
    if (caller.real_name.empty() || !Harmless(caller.real_name, true) ||
        !Harmless(caller.alias, true) || !Harmless(vella::host::CallerText(caller), false))
      abort();
    vella::Winner winner{.time = "2027-01-02T14:03:07+01:00",
                         .call = 100,
                         .board = "Board",
                         .real_name = caller.real_name,
                         .alias = caller.alias,
                         .node = caller.node};
    std::string line = vella::WinnerLine(winner);
    if (line.back() != '\n' || line.find('\n') != line.size() - 1) abort();
    if (vella::WinnerFromLine(std::string_view(line).substr(0, line.size() - 1)) != winner) abort();
  }
  return 0;
}
