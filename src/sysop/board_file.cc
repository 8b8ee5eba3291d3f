#include "sysop/board_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "host/board_settings.h"
#include "host/failure.h"
#include "host/file.h"
#include "host/place.h"
#include "host/replace_file.h"

namespace vella::sysop {

std::string WithBoardSetting(std::string_view text, std::string_view name, std::string_view value) {
  std::string line = std::string(name) + "=" + std::string(value) + "\n";
  std::string out;
  bool set = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view current = text.substr(0, end == std::string_view::npos ? text.size() : end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (host::SettingsFileLineName(current) != name) {
      out += current;
      out += '\n';
    } else if (!set) {
      out += line;
      set = true;
    }
  }
  if (!set) out += line;
  return out;
}

std::optional<std::string> ReadRegularFile(const std::string& path) {
  host::OpenOutcome outcome;
  host::File file = host::TryOpenRegularFile(path, O_RDONLY, 0, outcome);
  if (outcome == host::OpenOutcome::kNotRegular) Fail(path + " is not a regular file");
  if (outcome == host::OpenOutcome::kRefused) {
    if (errno == ENOENT) return std::nullopt;
    Fail("cannot open " + path + ": " + std::strerror(errno));
  }
  return file.ReadAll(path);
}

void WriteBoardSetting(const std::string& path, std::string_view name, std::string_view value) {
  host::ReplaceFile({.path = path},
                    WithBoardSetting(ReadRegularFile(path).value_or(""), name, value), path);
}

}  // namespace vella::sysop
