#include "host/file_system.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vella::host {
namespace {

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// The table writes a space, a tab, a line end and a backslash in a name as
// three octal digits after a backslash.
std::string Unescaped(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() &&
        field.substr(i + 1, 3).find_first_not_of("01234567") == std::string_view::npos) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Whether `directory` is `path` or one of the directories it lies in.
bool Holds(std::string_view directory, std::string_view path) {
  if (!path.starts_with(directory)) return false;
  return directory.size() == path.size() || directory.ends_with('/') ||
         path[directory.size()] == '/';
}

}  // namespace

bool Mount::Has(std::string_view name) const {
  for (const std::string& option : options)
    if (option == name || (option.starts_with(name) && option[name.size()] == '=')) return true;
  return false;
}

std::optional<std::string> Mount::Value(std::string_view name) const {
  for (const std::string& option : options)
    if (option.starts_with(name) && option.size() > name.size() && option[name.size()] == '=')
      return option.substr(name.size() + 1);
  return std::nullopt;
}

std::optional<Mount> MountHolding(std::string_view mountinfo, std::string_view path) {
  // "36 35 98:0 /root /mnt rw,noatime master:1 - ext4 /dev/sda1 rw,errors=continue"
  std::optional<Mount> best;
  for (const std::string& line : Split(mountinfo, '\n')) {
    std::vector<std::string> fields = Split(line, ' ');
    size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (dash + 2 >= fields.size()) continue;  // not a mount's line
    std::string mount_point = Unescaped(fields[4]);
    if (!Holds(mount_point, path)) continue;
    if (best && mount_point.size() < best->mount_point.size()) continue;
    Mount mount{Unescaped(fields[dash + 1]), Unescaped(fields[dash + 2]), mount_point,
                Split(fields[5], ',')};
    if (dash + 3 < fields.size())
      for (std::string& option : Split(fields[dash + 3], ',')) mount.options.push_back(option);
    best = std::move(mount);
  }
  return best;
}

std::optional<Mount> MountOf(const std::string& path) {
  std::error_code error;
  std::filesystem::path real = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  std::string table = ReadWhole("/proc/self/mountinfo");
  if (table.empty()) return std::nullopt;
  return MountHolding(table, real.string());
}

std::optional<FreeSpace> FreeSpaceAt(const std::string& path) {
  struct statvfs status {};
  if (statvfs(path.c_str(), &status) != 0) return std::nullopt;
  // What root may take beyond the others is root's alone.
  bool root = geteuid() == 0;
  FreeSpace free;
  free.bytes = static_cast<uint64_t>(root ? status.f_bfree : status.f_bavail) * status.f_frsize;
  free.files = status.f_files == 0 ? ~uint64_t{0} : root ? status.f_ffree : status.f_favail;
  free.block = status.f_frsize;
  return free;
}

std::optional<bool> GlusterDirectIo(const std::string& mount_point, const std::string& proc) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(proc, error)) {
    std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmdline = ReadWhole(entry.path() / "cmdline");
    if (cmdline.ends_with('\0')) cmdline.pop_back();
    std::vector<std::string> args = Split(cmdline, '\0');
    // The client: "glusterfs [OPTION]... MOUNT-POINT".
    std::string_view program = args.front();
    program.remove_prefix(program.rfind('/') + 1);
    if (program != "glusterfs" || args.size() < 2) continue;
    if (args.back() != mount_point &&
        std::filesystem::canonical(args.back(), error).string() != mount_point)
      continue;
    bool direct = false;  // the default, "auto", is not
    for (const std::string& arg : args) {
      if (arg == "--direct-io-mode") direct = true;
      if (!arg.starts_with("--direct-io-mode=")) continue;
      std::string value = arg.substr(17);
      direct =
          value == "enable" || value == "on" || value == "yes" || value == "true" || value == "1";
    }
    return direct;
  }
  return std::nullopt;
}

std::optional<bool> GlusterQuickRead(const std::string& mount_point) {
  std::string graph = ReadWhole(mount_point + "/.meta/graphs/active/volfile");
  if (graph.empty()) return std::nullopt;
  return graph.find("type performance/quick-read\n") != std::string::npos;
}

}  // namespace vella::host
