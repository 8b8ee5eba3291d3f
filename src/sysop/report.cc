#include "sysop/report.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>

#include "console/command.h"
#include "host/board.h"
#include "host/dos_path.h"
#include "host/failure.h"
#include "host/file.h"
#include "host/file_system.h"
#include "host/letter_case.h"
#include "record/config_file.h"
#include "screen/display_codes.h"
#include "screen/display_file.h"
#include "screen/winning_screen.h"
#include "sysop/board_file.h"
#include "sysop/board_listing.h"
#include "text/blanks.h"
#include "text/escape.h"

namespace vella::sysop {
namespace {

std::string Shown(std::span<const char> field) {
  std::string text(field.begin(), field.end());
  if (text == std::string(field.size(), '\0')) return "(zero bytes: never set)";
  std::string shown = "\"";
  shown += VisibleCp437(TrimTrailingBlanks(text));
  shown += '"';
  return shown;
}

std::string ShownField(const ConfigRecord& record, const RecordField& field, size_t index) {
  if (field.kind == FieldKind::kNumber) return std::to_string(record.*field.number);
  return Shown(field.Text(record, index));
}

std::string JsonField(const ConfigRecord& record, const RecordField& field, size_t index) {
  if (field.kind == FieldKind::kNumber) return std::to_string(record.*field.number);
  std::span<const char> text = field.Text(record, index);
  return JsonCp437(std::string(text.begin(), text.end()));
}

std::string Line(std::string_view label, const std::string& value) {
  std::string out(label);
  out += ':';
  out.resize(std::max(out.size() + 1, size_t{22}), ' ');
  return out + value + "\n";
}

std::string Errno() { return std::strerror(errno); }

Finding Ok(std::string text) { return {Level::kOk, std::move(text)}; }
Finding Warning(std::string text) { return {Level::kWarning, std::move(text)}; }
Finding Problem(std::string text) { return {Level::kProblem, std::move(text)}; }

// The mount that holds `path`, and for a GlusterFS client whether it passes
// data straight through.
struct FileSystemHere {
  host::Mount mount;
  std::optional<bool> direct_io;
};
std::optional<FileSystemHere> FileSystemOf(const std::string& path) {
  std::optional<host::Mount> mount = host::MountOf(path);
  if (!mount) return std::nullopt;
  std::optional<bool> direct_io;
  if (mount->type == "fuse.glusterfs") direct_io = host::GlusterDirectIo(mount->mount_point);
  return FileSystemHere{*std::move(mount), direct_io};
}

std::string Described(const host::Mount& mount, std::optional<bool> direct_io) {
  std::string text = VisibleHost(mount.type) + " (" + VisibleHost(mount.source) + " on " +
                     VisibleHost(mount.mount_point) + ")";
  if (mount.type == "fuse.glusterfs")
    text += !direct_io   ? ", direct I/O not known"
            : *direct_io ? ", with direct I/O"
                         : ", without direct I/O";
  return text;
}

// File systems on this machine's own disks or in its memory.
constexpr std::string_view kLocalTypes[] = {
    "ext2", "ext3",     "ext4",    "xfs",     "btrfs", "f2fs",    "jfs",     "reiserfs",
    "zfs",  "bcachefs", "nilfs2",  "tmpfs",   "ramfs", "overlay", "vfat",    "exfat",
    "ntfs", "ntfs3",    "fuseblk", "hfsplus", "udf",   "iso9660", "squashfs"};

// Opens for reading and writing and takes the write lock, as a counted run
// does; released again at once.
Finding CheckRecordFile(const std::string& name) {
  std::string shown = VisibleHost(name);
  host::OpenOutcome outcome;
  host::File file = host::TryOpenRegularFile(name, O_RDWR, 0, outcome);
  if (outcome == host::OpenOutcome::kRefused)
    return Problem("the record " + shown + " cannot be opened for writing (" + Errno() +
                   "): every counted call fails; let this user write it");
  if (outcome == host::OpenOutcome::kNotRegular)
    return Problem("the record " + shown + " is not a regular file: put the record there");
  try {
    ConfigFile::OpenForUpdate();
  } catch (const Failure& failure) {
    return Problem("the record " + shown + " cannot be locked (" + VisibleHost(failure.what()) +
                   "): counted calls would fail");
  }
  return Ok("the record " + shown + " can be read, written and locked");
}

Finding CheckCountdown(const ConfigRecord& record) {
  Countdown countdown = CallsUntilWinningScreen(record);
  if (countdown.screen_up)
    return Ok(
        "the count is one below the lucky call: the winning screen is up, and the next "
        "call is the lucky one, which removes it");
  if (countdown.wraps)
    return Problem("the lucky call " + std::to_string(record.LuckyCall) +
                   " is not ahead of the call count " + std::to_string(record.TotalCalls) +
                   ": no winner until the count wraps; set lucky-call to a number above " +
                   std::to_string(static_cast<int64_t>(record.TotalCalls) + 1));
  return Ok("the winning screen is written " + std::to_string(countdown.calls) +
            " counted call(s) from now");
}

// Tries what the writing run does in the display directory: creating a file
// as large as the winning screen and putting it on disk (a full disk refuses
// that, not the creation).
void CheckDisplayFile(const ConfigRecord& record, const DisplayFileInfo& info,
                      std::vector<Finding>& findings) {
  if (!info.dos) {
    findings.push_back(Problem("the display file has no name: " + info.problem +
                               "; set display-dir and hello-name"));
    return;
  }
  std::string dos = VisibleCp437(*info.dos);
  if (!info.path) {
    findings.push_back(
        Problem("the display file " + dos + " has no path here: " + VisibleHost(info.problem)));
    return;
  }
  std::string path = VisibleHost(*info.path);
  findings.push_back(Ok("the display file " + dos + " is " + path + " here"));
  std::string directory = host::ParentDirectory(*info.path);
  struct stat status {};
  if (stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    findings.push_back(Problem("the display directory " + VisibleHost(directory) +
                               " does not exist: create it, or set display-dir"));
    return;
  }
  std::string probe = directory + "/.vellamorinth-check-XXXXXX";
  host::File file(mkstemp(probe.data()));
  if (!file.is_open()) {
    findings.push_back(Problem("no file can be created in the display directory " +
                               VisibleHost(directory) + " (" + Errno() +
                               "): the writing run would fail; let this user write there"));
    return;
  }
  std::string screen = WinningScreenBytes(record, host::Board().display_format);
  try {
    file.WriteAt(std::span(reinterpret_cast<const uint8_t*>(screen.data()), screen.size()), 0,
                 "the probe");
    file.SyncAndClose("the probe");
    findings.push_back(Ok("a file can be created in the display directory"));
  } catch (const Failure&) {
    findings.push_back(Problem("the winning screen cannot be written in the display directory " +
                               VisibleHost(directory) + " (" + Errno() +
                               "): the writing run would fail; make room on its disk"));
  }
  file.Close();
  unlink(probe.c_str());
  if (std::optional<FileSystemHere> here = FileSystemOf(directory))
    findings.push_back(
        FileSystemFinding("the display directory", here->mount, here->direct_io, false));
  if (info.exists && stat(info.path->c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    findings.push_back(
        Problem("the display file " + path + " is not a regular file: the writing run would fail"));
  try {
    host::Parent parent = host::OpenParent(host::HostPlace(*info.dos), "the display file");
    for (const std::string& stray : host::StrayTemporaryFiles(parent.directory, parent.name))
      findings.push_back(Warning("a killed writing run left its temporary file " +
                                 VisibleHost(host::JoinPath(directory, stray)) +
                                 " behind: the next writing run removes it"));
  } catch (const Failure&) {
    // The directory was found above; a link out of its drive is the writer's to refuse.
  }
}

Finding CheckInterpreter() {
  std::optional<std::string> name = InterpreterName();
  if (!name) return Ok("no COMSPEC is set: the lucky call deletes the display file itself");
  std::string shown = VisibleHost(*name);
  try {
    std::string path = host::HostPath(*name);
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        access(path.c_str(), X_OK) == 0)
      return Ok("COMSPEC names " + VisibleHost(path) + ", which can be started");
    return Problem("COMSPEC=" + shown + " names " + VisibleHost(path) +
                   ", which cannot be started: the lucky call's removal fails; fix or unset "
                   "COMSPEC");
  } catch (const Failure& failure) {
    return Problem("COMSPEC=" + shown + " cannot be started: " + VisibleHost(failure.what()) +
                   "; fix or unset COMSPEC");
  }
}

void CheckFull(const ConfigRecord& record, const RecordField& field, size_t index,
               std::vector<Finding>& findings) {
  char last = field.Text(record, index).back();
  if (last == ' ' || last == '\0') return;
  findings.push_back(Warning(field.Subject(index) + " fills all " + std::to_string(field.width) +
                             " characters of its field: a longer text was cut; check it with "
                             "show, and shorten it with set " +
                             field.Setting(index) + "=..."));
}

std::string ByteName(uint8_t byte) {
  if (byte == 27) return "ESC";
  if (byte == 127) return "DEL";
  return "control byte " + std::to_string(byte);
}

// What the winning screen carries to the callers as it stands.
void CheckShownToCallers(const ConfigRecord& record, const RecordField& field,
                         std::vector<Finding>& findings) {
  bool clean = true;
  for (size_t k = 0; k < field.count; ++k) {
    std::span<const char> bytes = field.Text(record, k);
    for (size_t column = 0; column < bytes.size(); ++column) {
      uint8_t byte = static_cast<uint8_t>(bytes[column]);
      if ((byte == 0 || byte >= 32) && byte != 127) continue;
      findings.push_back(Warning(field.Subject(k) + " holds " + ByteName(byte) + " at column " +
                                 std::to_string(column + 1) +
                                 ", which a caller's terminal acts on; set " + field.Setting(k) +
                                 "=..."));
      clean = false;
      break;
    }
  }
  if (clean)
    findings.push_back(Ok(
        (field.count > 1 ? "the " + field.Collective() + " hold" : field.Collective() + " holds") +
        " nothing a caller's terminal acts on"));
}

// What the board's display format asks of the bottom lines, and a screen of
// another format's name that no run will remove.
void CheckDisplayForm(const ConfigRecord& record, std::vector<Finding>& findings) {
  host::DisplayFormat format = host::Board().display_format;
  std::string extension = host::DisplayExtension(host::Board());
  std::string_view name = host::DisplayFormatName(format);
  for (size_t k = 0; k < kBottomLineCount; ++k) {
    size_t column = FindCodeByte(record.BottomLines[k].Text(), format);
    if (column == std::string::npos) continue;
    findings.push_back(Problem("bottom line " + std::to_string(k + 1) + " holds " +
                               std::string(FormatInfo(format).code_byte->name) + " at column " +
                               std::to_string(column + 1) + ", which the " + std::string(name) +
                               " format reads as a code: callers do not see it as written; set "
                               "bottom-line-" +
                               std::to_string(k + 1) + "=..."));
  }
  for (const DisplayFormatInfo& other : DisplayFormats()) {
    std::string_view other_extension = host::DisplayFormatExtension(other.format);
    if (host::EqualsIgnoringCase(other_extension, extension)) continue;
    try {
      std::string path = host::HostPath(DisplayFilePath(record, other_extension));
      std::optional<std::string> bytes = ReadRegularFile(path);
      if (bytes && *bytes == WinningScreenBytes(record, other.format))
        findings.push_back(Warning(VisibleHost(path) + " is a winning screen in the " +
                                   std::string(host::DisplayFormatName(other.format)) +
                                   " format, left by a change of format: no run removes it; "
                                   "delete it"));
    } catch (const Failure&) {
      // No name, no path or no file to read: the display file's own findings say why.
    }
  }
}

}  // namespace

Finding FileSystemFinding(std::string_view what, const host::Mount& mount,
                          std::optional<bool> direct_io, bool locked) {
  std::string on = std::string(what) + " is on " + Described(mount, direct_io);
  const std::string& type = mount.type;
  if (locked) {
    std::optional<std::string> local_lock = mount.Value("local_lock");
    std::string option = local_lock && (*local_lock == "posix" || *local_lock == "all")
                             ? "local_lock=" + *local_lock
                         : mount.Has("nolock") ? "nolock"
                         : mount.Has("nobrl")  ? "nobrl"
                                               : "";
    if (!option.empty())
      return Warning(on + ": its locks stay on this machine (" + option +
                     "), so lines on other machines sharing it would lose calls; mount it "
                     "without " +
                     option);
  }
  if (std::find(std::begin(kLocalTypes), std::end(kLocalTypes), type) != std::end(kLocalTypes))
    return Ok(on + ", this machine's own: lines on other machines cannot share it");
  if (type == "fuse.glusterfs") {
    if (direct_io == true)
      return Ok(on +
                ": lines on other machines can share it, with performance.quick-read off on "
                "the volume");
    return Warning(on +
                   ": lines on other machines sharing it need every mount made with "
                   "-o direct-io-mode=enable and performance.quick-read off on the "
                   "volume, or each reads its own cached copy" +
                   (locked ? " and calls are lost" : "") +
                   (direct_io ? "" : " (its client process is not in view here)"));
  }
  if (type == "nfs4" || (type == "nfs" && mount.Value("vers").value_or("").starts_with("4")))
    return Ok(on +
              ": lines on other machines can share it (NFSv4's locks hold across machines, "
              "and taking one reads the file afresh)");
  if (type == "nfs")
    return Ok(
        on + ": lines on other machines can share it" +
        (locked ? " while the server runs the lock manager (lockd) that NFSv3's locks need" : ""));
  if (type == "ceph" || type == "fuse.ceph-fuse")
    return Ok(on +
              ": lines on other machines can share it (CephFS's locks hold across machines "
              "and keep the data coherent)");
  if (type == "cifs" || type == "smb3")
    return Ok(on + ": lines on other machines can share it (the server holds its locks)");
  return Ok(on +
            ": lines on other machines can share it only if its locks hold across machines "
            "and what is read under one is what the last holder wrote");
}

Countdown CallsUntilWinningScreen(const ConfigRecord& record) {
  uint32_t ahead = static_cast<uint32_t>(WrappingAdd(record.LuckyCall, -1)) -
                   static_cast<uint32_t>(record.TotalCalls);
  int64_t calls = ahead == 0 ? int64_t{1} << 32 : int64_t{ahead};
  bool wraps = record.TotalCalls + calls > std::numeric_limits<int32_t>::max();
  return {calls, wraps, ahead == 0};
}

DisplayFileInfo LocateDisplayFile(const ConfigRecord& record) {
  DisplayFileInfo info;
  try {
    info.dos = DisplayFilePath(record, host::DisplayExtension(host::Board()));
    info.path = host::HostPath(*info.dos);
    struct stat status {};
    info.exists = stat(info.path->c_str(), &status) == 0;
  } catch (const Failure& failure) {
    info.problem = failure.what();
  }
  return info;
}

std::string ShowText(const ConfigRecord& record, const std::string& record_file) {
  std::string out;
  out += Line("Record file", VisibleHost(record_file));
  if (std::optional<FileSystemHere> here = FileSystemOf(record_file))
    out += Line("Record file system", Described(here->mount, here->direct_io));
  for (const RecordField& field : kRecordFields) {
    if (field.count == 1) out += Line(field.label, ShownField(record, field, 0));
  }
  DisplayFileInfo info = LocateDisplayFile(record);
  out += Line("Display file (DOS)",
              info.dos ? VisibleCp437(*info.dos) : "none: " + VisibleHost(info.problem));
  if (info.dos) {
    out += Line("Display file here",
                info.path
                    ? VisibleHost(*info.path) + (info.exists ? " (exists now)" : " (not there now)")
                    : "cannot be mapped: " + VisibleHost(info.problem));
    if (info.path)
      if (std::optional<FileSystemHere> here = FileSystemOf(host::ParentDirectory(*info.path)))
        out += Line("Display file system", Described(here->mount, here->direct_io));
  }
  Countdown countdown = CallsUntilWinningScreen(record);
  std::string calls = std::to_string(countdown.calls);
  if (countdown.screen_up) {
    calls += " (the winning screen is up now; the next call is the lucky one and removes it)";
  } else if (countdown.wraps) {
    calls += " (the count must wrap past 2147483647 first: the lucky call is not ahead of it)";
  }
  out += Line("Calls until winning", calls);
  // Rows of several, each under its number.
  for (const RecordField& field : kRecordFields) {
    if (field.count == 1) continue;
    out += std::string(field.label) + ":\n";
    for (size_t k = 0; k < field.count; ++k)
      out += "  " + std::to_string(k + 1) + "  " + ShownField(record, field, k) + "\n";
  }
  return out + BoardSettingsText(host::Board());
}

std::string ShowJson(const ConfigRecord& record) {
  DisplayFileInfo info = LocateDisplayFile(record);
  auto key = [](std::string_view name) { return "  \"" + std::string(name) + "\": "; };
  std::string out = "{\n";
  for (const RecordField& field : kRecordFields) {
    if (field.count == 1) {
      out += key(field.json_key) + JsonField(record, field, 0) + ",\n";
      continue;
    }
    out += key(field.json_key) + "[\n";
    for (size_t k = 0; k < field.count; ++k)
      out += "    " + JsonField(record, field, k) + (k + 1 < field.count ? ",\n" : "\n");
    out += "  ],\n";
  }
  out += key("display_file_dos") + (info.dos ? JsonCp437(*info.dos) : "null") + ",\n";
  out += key("display_file_path") + (info.path ? JsonHost(*info.path) : "null") + ",\n";
  out += key("display_file_exists") + (info.exists ? "true" : "false") + ",\n";
  out += key("calls_until_winning_screen") + std::to_string(CallsUntilWinningScreen(record).calls) +
         ",\n";
  return out + BoardSettingsJson(host::Board()) + "}\n";
}

std::vector<Finding> CheckBoard(const ConfigRecord& record, const std::string& record_file) {
  std::vector<Finding> findings;
  findings.push_back(CheckRecordFile(record_file));
  if (std::optional<FileSystemHere> here = FileSystemOf(record_file))
    findings.push_back(FileSystemFinding("the record", here->mount, here->direct_io, true));
  findings.push_back(CheckCountdown(record));
  DisplayFileInfo info = LocateDisplayFile(record);
  CheckDisplayFile(record, info, findings);
  CheckDisplayForm(record, findings);
  if (info.exists && !CallsUntilWinningScreen(record).screen_up)
    findings.push_back(Warning("the display file " + VisibleHost(*info.path) +
                               " exists now: the writing run replaces it, and the lucky call "
                               "deletes it"));
  findings.push_back(CheckInterpreter());
  for (const RecordField& field : kRecordFields) {
    for (size_t k = 0; field.cut_when_full && k < field.count; ++k)
      CheckFull(record, field, k, findings);
  }
  for (const RecordField& field : kRecordFields) {
    if (field.shown_to_callers) CheckShownToCallers(record, field, findings);
  }
  std::vector<std::string> problems = host::SettingProblems(host::Board());
  for (const std::string& problem : problems) findings.push_back(Warning(VisibleHost(problem)));
  if (problems.empty())
    findings.push_back(Ok("every board setting in the environment and in " +
                          std::string(host::kBoardSettingsFile) + " is known and valid"));
  return findings;
}

}  // namespace vella::sysop
