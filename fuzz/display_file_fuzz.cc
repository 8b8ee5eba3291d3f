// The display file's name from any DisplayDir and HelloName bytes, then the
// host file it stands for, over a small fixed tree with drive C: mapped to
// one of its directories. Checked: the name is built as the rule says or
// refused (a hello name is one base name); the host path keeps the name's components one for one
// (each as typed or an entry that differs only in case), with "." and ".." resolved inside the
// drive and never leading out of it; unmapped drives and NUL bytes are refused. Only reads the file
// system.
//
// Input: 40 bytes of DisplayDir, then 8 of HelloName (zeros for what is
// missing).
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/board.h"
#include "host/dos_path.h"
#include "host/failure.h"
#include "host/letter_case.h"
#include "record/config_record.h"
#include "screen/display_file.h"

namespace {

void Check(bool condition) {
  if (!condition) abort();
}

std::string drive_c;  // the directory drive C: stands for

void MakeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0) abort();
}

void MakeFile(const std::string& path) {
  FILE* file = fopen(path.c_str(), "w");
  if (file == nullptr || fclose(file) != 0) abort();
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string> Split(std::string_view name, bool (*separator)(char)) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : name) {
    if (!separator(c)) {
      part += c;
    } else if (!part.empty()) {
      parts.push_back(part);
      part.clear();
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

std::string_view Trimmed(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  if (end == std::string_view::npos) return {};
  text = text.substr(0, end + 1);
  return text.substr(text.find_first_not_of(' '));
}

// The name by the rule, or nothing when it is to be refused.
std::optional<std::string> ExpectedName(std::string_view directory, std::string_view hello) {
  std::string dir(Trimmed(directory));
  std::string base(Trimmed(hello));
  // One DOS base name: no wildcard, nothing that leads elsewhere or adds an
  // extension.
  if (dir.empty() || base.empty() || base.find_first_of("*?\\/:.") != std::string::npos) return {};
  if (dir.back() != '\\') dir += '\\';
  // No board set: the extension in lower case when the hello name's letters
  // all are.
  bool letters = std::any_of(base.begin(), base.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
  bool upper = std::any_of(base.begin(), base.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  return dir + base + (letters && !upper ? ".bbs" : ".BBS");
}

// The components the host path must hold after its base, or nothing when
// the name leads out of its drive.
std::optional<std::vector<std::string>> ExpectedComponents(std::string_view rest, bool on_drive) {
  std::vector<std::string> parts;
  for (std::string& part : Split(rest, IsSeparator)) {
    if (on_drive && part == ".") continue;
    if (on_drive && part == "..") {
      if (parts.empty()) return {};
      parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  return parts;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void CheckHostPath(const std::string& name) {
  std::optional<std::string> path;
  try {
    path = vella::host::HostPath(name);
  } catch (const vella::Failure&) {
  }

  const bool has_drive = name.size() >= 2 && name[1] == ':' && IsLetter(name[0]);
  if (name.find('\0') != std::string::npos || (has_drive && (name[0] | 0x20) != 'c')) {
    Check(!path);
    return;
  }
  std::string_view rest(name);
  std::string base;
  if (has_drive) {
    rest.remove_prefix(2);
    base = drive_c + "/";
  } else if (IsSeparator(rest[0])) {
    base = "/";
  }
  std::optional<std::vector<std::string>> expected = ExpectedComponents(rest, has_drive);
  if (!expected) {
    Check(!path);
    return;
  }
  Check(path.has_value());
  // The last component is never "." or "..": it ends in ".BBS" or ".bbs".
  Check(!expected->empty());
  Check(path->starts_with(base));
  std::vector<std::string> got =
      Split(std::string_view(*path).substr(base.size()), [](char c) { return c == '/'; });
  Check(got.size() == expected->size());
  for (size_t i = 0; i < got.size(); ++i)
    Check(vella::host::EqualsIgnoringCase(got[i], (*expected)[i]));
  if (has_drive)
    for (const std::string& part : got) Check(part != "." && part != "..");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The scratch directory it is run in; scripts/fuzz removes it. The tree
  // has names that differ only in case and a file named like a ".." target.
  char dir[] = "display-files-XXXXXX";
  if (mkdtemp(dir) == nullptr) abort();
  char* absolute = realpath(dir, nullptr);
  if (absolute == nullptr) abort();
  std::string root = absolute;
  free(absolute);
  drive_c = root + "/c";
  for (const char* sub :
       {"/c", "/c/BBS", "/c/BBS/DISP", "/c/bbs", "/c/Disp", "/work", "/work/disp"})
    MakeDirectory(root + sub);
  for (const char* file : {"/c/BBS/DISP/HELLO1.BBS", "/c/BBS/DISP/hello1.bbs", "/c/HELLO1.BBS",
                           "/c/...BBS", "/HELLO1.BBS", "/work/disp/HELLO1.BBS"})
    MakeFile(root + file);
  vella::host::BoardSettings board;
  board.drives.emplace_back('C', drive_c);
  vella::host::UseBoardSettings(std::move(board));
  if (chdir((root + "/work").c_str()) != 0) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char fields[48] = {};
  memcpy(fields, data, std::min(size, sizeof fields));
  std::string_view directory(fields, 40);
  std::string_view hello(fields + 40, 8);
  vella::Config.DisplayDir = directory;
  vella::Config.HelloName = hello;

  std::optional<std::string> name;
  try {
    name = vella::DisplayFilePath();
  } catch (const vella::Failure&) {
  }
  Check(name == ExpectedName(directory, hello));
  if (!name) return 0;
  Check(name->size() <= 53);
  CheckHostPath(*name);
  return 0;
}
