#include "host/dos_path.h"

#include <vector>

#include "host/board.h"
#include "host/entry_lookup.h"
#include "host/failure.h"
#include "host/letter_case.h"
#include "host/place.h"

namespace vella::host {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string_view> Components(std::string_view name) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    if (end > start) parts.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool HasDrive(std::string_view dos_name) {
  return dos_name.size() >= 2 && dos_name[1] == ':' && IsLetterAtoZ(dos_name[0]);
}

// The directory the drive stands for; null when it has none.
const char* DriveDirectory(char drive) {
  const std::string* directory = Board().Drive(UpperAtoZ(drive));
  return directory == nullptr ? nullptr : directory->c_str();
}

}  // namespace

bool DriveIsMapped(std::string_view dos_name) {
  return !HasDrive(dos_name) || DriveDirectory(dos_name[0]) != nullptr;
}

std::string DriveVariable(char drive) {
  return std::string("VELLAMORINTH_DRIVE_") + UpperAtoZ(drive);
}

std::string HostPath(std::string_view dos_name) { return HostPlace(dos_name).Joined(); }

Place HostPlace(std::string_view dos_name) {
  if (dos_name.find('\0') != std::string_view::npos) Fail("a file name holds a NUL byte");

  Place place;
  bool on_drive = false;
  if (HasDrive(dos_name)) {
    const char* directory = DriveDirectory(dos_name[0]);
    if (directory == nullptr)
      Fail("drive " + std::string(1, UpperAtoZ(dos_name[0])) + ": is not mapped; set " +
           DriveVariable(dos_name[0]));
    place.root = directory;
    on_drive = true;
    dos_name.remove_prefix(2);
  } else if (!dos_name.empty() && IsSeparator(dos_name[0])) {
    place.path = "/";
  }

  std::vector<std::string_view> parts;
  for (std::string_view part : Components(dos_name)) {
    if (on_drive && part == ".") continue;
    if (on_drive && part == "..") {
      if (parts.empty()) Fail("a file name leads out of its drive");
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  // Each component as the directory so far holds it.
  for (std::string_view part : parts) {
    std::string entry = FindEntry(place.Joined(), part).value_or(std::string(part));
    place.path = JoinPath(place.path, entry);
  }
  if (place.path.empty()) place.path = ".";
  return place;
}

}  // namespace vella::host
