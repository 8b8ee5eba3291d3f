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
#include "host/entry_lookup.h"
#include "host/failure.h"
#include "host/file.h"
#include "host/file_system.h"
#include "host/letter_case.h"
#include "host/place.h"
#include "host/process.h"
#include "host/replace_file.h"
#include "record/config_file.h"
#include "screen/display_codes.h"
#include "screen/display_file.h"
#include "screen/winning_screen.h"
#include "sysop/board_file.h"
#include "sysop/board_listing.h"
#include "sysop/record_access.h"
#include "text/blanks.h"
#include "text/escape.h"

namespace vella::sysop {
namespace {

std::optional<std::string_view> TextOf(std::span<const char> field) {
  return FieldText(std::string_view(field.data(), field.size()));
}

std::string Shown(std::span<const char> field) {
  std::optional<std::string_view> text = TextOf(field);
  if (!text) return "(zero bytes: never set)";
  return "\"" + VisibleCp437(*text) + "\"";
}

std::string ShownField(const ConfigRecord& record, const RecordField& field, size_t index) {
  if (field.kind == FieldKind::kNumber) return std::to_string(record.*field.number);
  return Shown(field.Text(record, index));
}

std::string JsonField(const ConfigRecord& record, const RecordField& field, size_t index) {
  if (field.kind == FieldKind::kNumber) return std::to_string(record.*field.number);
  std::optional<std::string_view> text = TextOf(field.Text(record, index));
  return text ? JsonCp437(*text) : "null";
}

std::string Line(std::string_view label, const std::string& value) {
  std::string out(label);
  out += ':';
  out.resize(std::max(out.size() + 1, size_t{22}), ' ');
  return out + value + "\n";
}

std::string Calls(int64_t count) {
  return std::to_string(count) + (count == 1 ? " call" : " calls");
}

std::string Errno() { return std::strerror(errno); }

Finding Ok(std::string what) { return {Level::kOk, std::move(what), {}}; }
Finding Warning(std::string what, std::string advice = {}) {
  return {Level::kWarning, std::move(what), std::move(advice)};
}
Finding Problem(std::string what, std::string advice = {}) {
  return {Level::kProblem, std::move(what), std::move(advice)};
}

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
                       "): every counted call fails",
                   "let this user write it");
  if (outcome == host::OpenOutcome::kNotRegular)
    return Problem("the record " + shown + " is not a regular file", "put the record there");
  try {
    ConfigFile::OpenForUpdate();
  } catch (const Failure& failure) {
    return Problem(VisibleHost(failure.what()) + ": counted calls would fail");
  }
  return Ok("the record " + shown + " can be read, written and locked");
}

// Several names for the one record, as a copy from a DOS disk may add: the
// runs take one of them.
void CheckRecordNames(std::vector<Finding>& findings) {
  std::vector<std::string> names = host::EntriesIgnoringCase("", kConfigFileName);
  if (names.size() < 2) return;
  std::string listed;
  for (const std::string& name : names) listed += (listed.empty() ? "" : ", ") + VisibleHost(name);
  findings.push_back(
      Warning("several files here are named " + std::string(kConfigFileName) +
                  " in some letter case: " + listed,
              "the runs use " + VisibleHost(*FindConfigFile()) + "; remove or rename the others"));
}

void CheckRecordSize(const RecordRead& read, std::vector<Finding>& findings) {
  if (read.size >= static_cast<off_t>(kRecordSize)) return;
  findings.push_back(
      Warning("the record " + VisibleHost(read.name) + " holds " + std::to_string(read.size) +
                  " bytes, not " + std::to_string(kRecordSize) +
                  ": a run reads the missing ones as zero "
                  "bytes, the call count as " +
                  std::to_string(read.record.TotalCalls) + " and the lucky call as " +
                  std::to_string(read.record.LuckyCall),
              "check the settings with show; set what is wrong, and the file grows to " +
                  std::to_string(kRecordSize) + " bytes"));
}

Finding CheckCycle(const ConfigRecord& record) {
  Cycle cycle = CycleOf(record);
  switch (cycle.state) {
    case CycleState::kLuckyCallPassed:
      return Problem("the lucky call " + std::to_string(record.LuckyCall) +
                         " is not ahead of the call count " + std::to_string(record.TotalCalls) +
                         ": no winner until the count wraps",
                     "set lucky-call=+N for the lucky call N calls from now");
    case CycleState::kScreenUp:
      return Ok(
          "the count is one below the lucky call: the next call is the lucky one, which "
          "removes the winning screen");
    case CycleState::kScreenDue:
    case CycleState::kCounting:
      break;
  }
  int64_t calls = *cycle.calls_until_winning_screen;
  return Ok("the winning screen is written " + std::to_string(calls) + " counted " +
            (calls == 1 ? "call" : "calls") + " from now");
}

// A text the setup menu cut at its field's width fills the whole field.
bool Full(std::span<const char> field) {
  char last = field.back();
  return last != ' ' && last != '\0';
}

// Where the display file goes, as the writing run will find it: the
// directory, tried as the writing run uses it (a file as large as the
// winning screen, put on disk: a full disk refuses that, not the creation),
// and what stands at the name.
void CheckDisplayFile(const ConfigRecord& record, const DisplayFileInfo& info,
                      std::vector<Finding>& findings) {
  if (!info.dos) {
    findings.push_back(Problem("the display file has no name: " + VisibleHost(info.problem),
                               "set display-dir and hello-name"));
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
  std::string shown_directory = VisibleHost(directory);
  struct stat status {};
  if (stat(directory.c_str(), &status) != 0) {
    std::string advice = "create it, or set display-dir";
    if (Full(record.DisplayDir.bytes()))
      advice += "; it fills all " + std::to_string(record.DisplayDir.bytes().size()) +
                " characters of its field, as a longer path the menu cut does: map a drive "
                "letter to a directory near it (VELLAMORINTH_DRIVE_D) and set display-dir to "
                "the short name, such as D:\\DISP";
    findings.push_back(Problem(
        "the display directory " + shown_directory + " cannot be found (" + Errno() + ")", advice));
    return;
  }
  if (!S_ISDIR(status.st_mode)) {
    findings.push_back(Problem("the display directory " + shown_directory + " is not a directory",
                               "set display-dir to the board's display directory"));
    return;
  }
  std::string probe = directory + "/.vellamorinth-check-XXXXXX";
  host::File file(mkstemp(probe.data()));
  if (!file.is_open()) {
    findings.push_back(Problem("no file can be created in the display directory " +
                                   shown_directory + " (" + Errno() +
                                   "): the writing run would fail",
                               "let this user write there"));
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
                                   shown_directory + " (" + Errno() +
                                   "): the writing run would fail",
                               "make room on its disk"));
  }
  file.Close();
  unlink(probe.c_str());
  if (std::optional<FileSystemHere> here = FileSystemOf(directory))
    findings.push_back(
        FileSystemFinding("the display directory", here->mount, here->direct_io, false));
  try {
    host::Parent parent = host::OpenParent(host::HostPlace(*info.dos), "the display file");
    for (const std::string& stray : host::StrayTemporaryFiles(parent.directory, parent.name))
      findings.push_back(Warning("a killed writing run left its temporary file " +
                                 VisibleHost(host::JoinPath(directory, stray)) +
                                 " behind: the next writing run removes it"));
  } catch (const Failure&) {
    // The directory was found above; a link out of its drive is the writer's to refuse.
  }
  // The writing run's own refusal, asked of it.
  if (std::optional<std::string> refusal = host::ReplaceRefusal(host::HostPlace(*info.dos))) {
    findings.push_back(
        Problem("the display file " + path + " is " + *refusal + ": the writing run fails on it",
                "remove it; the writing run makes the file"));
    return;
  }
  bool up = CycleOf(record).state == CycleState::kScreenUp;
  if (up && info.exists) {
    findings.push_back(Ok("the winning screen " + path + " is up for the lucky caller"));
  } else if (up) {
    findings.push_back(
        Problem("the count says the winning screen is up, but " + path +
                    " is not there: this cycle's screen is missing, and the lucky caller sees none",
                "set total-calls=" + std::to_string(WrappingAdd(record.LuckyCall, -2)) +
                    " for the next call to write it"));
  } else if (info.exists) {
    findings.push_back(Warning("the display file " + path +
                               " exists now: the writing run replaces it, and the lucky call "
                               "deletes it"));
  }
}

Finding CheckInterpreter() {
  std::optional<std::string> name = InterpreterName();
  if (!name) return Ok("no COMSPEC is set: the lucky call deletes the display file itself");
  std::string named = name->empty() ? "COMSPEC is set and empty, which a run takes as "
                                    : "COMSPEC=" + VisibleHost(*name) + " names ";
  std::string advice = "the lucky call's removal fails; fix or unset COMSPEC";
  try {
    std::string path = host::HostPath(*name);
    if (std::optional<std::string> problem = host::StartProblem(path))
      return Problem(named + VisibleHost(path) + ", which cannot be started: " + *problem, advice);
    return Ok(named + VisibleHost(path) + ", which can be started");
  } catch (const Failure& failure) {
    return Problem(
        "COMSPEC=" + VisibleHost(*name) + " cannot be started: " + VisibleHost(failure.what()),
        advice);
  }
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
                                     ", which a caller's terminal acts on",
                                 "set " + field.Setting(k) + "=..."));
      clean = false;
      break;
    }
  }
  if (clean)
    findings.push_back(Ok(
        (field.count > 1 ? "the " + field.Collective() + " hold" : field.Collective() + " holds") +
        " nothing a caller's terminal acts on"));
}

void CheckFields(const ConfigRecord& record, std::vector<Finding>& findings) {
  for (const RecordField& field : kRecordFields) {
    // A full display directory matters only when it cannot be found, said there.
    if (!field.cut_when_full || field.offset == kDisplayDirOffset) continue;
    for (size_t k = 0; k < field.count; ++k) {
      if (!Full(field.Text(record, k))) continue;
      findings.push_back(
          Warning(field.Subject(k) + " fills all " + std::to_string(field.width) +
                      " characters of its field: a longer text was cut",
                  "check it with show, and shorten it with set " + field.Setting(k) + "=..."));
    }
  }
  for (const RecordField& field : kRecordFields) {
    if (field.shown_to_callers) CheckShownToCallers(record, field, findings);
  }
}

std::string Quoted(std::string_view text) { return std::string("\"") + std::string(text) + "\""; }

// What a board reading the @-code form does with each code of the sysop's
// text, read as the preview reads it.
void CheckAtCodes(const ConfigRecord& record, std::vector<Finding>& findings) {
  for (size_t k = 0; k < kBottomLineCount; ++k) {
    const std::string text = record.BottomLines[k].Text();
    for (size_t at = 0; at < text.size();) {
      std::optional<std::pair<DisplayToken, size_t>> code =
          AtCodeAt(std::string_view(text).substr(at));
      if (!code) {
        ++at;
        continue;
      }
      std::string_view does = code->first.kind == DisplayToken::Kind::kClear
                                  ? "clears the screen, and what stands above it with it"
                              : code->first.kind == DisplayToken::Kind::kPause
                                  ? "stops the screen until the caller presses a key"
                                  : "changes the colour of what follows";
      findings.push_back(Warning("bottom line " + std::to_string(k + 1) + " holds " +
                                     VisibleCp437(std::string_view(text).substr(at, code->second)) +
                                     " at column " + std::to_string(at + 1) +
                                     ", which the board reads as a code: it " + std::string(does),
                                 "keep it if that is meant, or set bottom-line-" +
                                     std::to_string(k + 1) + "=... without it"));
      at += code->second;
    }
  }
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
                                   std::string(host::FormatRow(format).code_byte->name) +
                                   " at column " + std::to_string(column + 1) + ", which the " +
                                   std::string(name) +
                                   " format reads as a code: callers do not see it as written",
                               "set bottom-line-" + std::to_string(k + 1) + "=..."));
  }
  if (FormatInfo(format).caller_sees == DisplayFormatInfo::CallerSees::kSysopCodesAct)
    CheckAtCodes(record, findings);
  for (const DisplayFormatInfo& other : DisplayFormats()) {
    std::string_view other_extension = host::DisplayFormatExtension(other.format);
    if (host::EqualsIgnoringCase(other_extension, extension)) continue;
    try {
      std::string path = host::HostPath(DisplayFilePath(record, other_extension));
      std::optional<std::string> bytes = ReadRegularFile(path);
      if (bytes && *bytes == WinningScreenBytes(record, other.format))
        findings.push_back(Warning(VisibleHost(path) + " is a winning screen in the " +
                                       std::string(host::DisplayFormatName(other.format)) +
                                       " format, left by a change of format: no run removes it",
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
                         "), so lines on other machines sharing it would lose calls",
                     "mount it without " + option);
  }
  if (std::find(std::begin(kLocalTypes), std::end(kLocalTypes), type) != std::end(kLocalTypes))
    return Ok(on + ", this machine's own: lines on other machines cannot share it");
  if (type == "fuse.glusterfs") {
    if (direct_io == true)
      return Ok(on +
                ": lines on other machines can share it, with performance.quick-read off on "
                "the volume");
    return Warning(on + (direct_io ? "" : " (its client process is not in view here)") +
                       ": lines on other machines sharing it would each read their own cached "
                       "copy" +
                       (locked ? ", and calls would be lost" : ""),
                   "mount every client with -o direct-io-mode=enable, and set "
                   "performance.quick-read off on the volume");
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

Cycle CycleOf(const ConfigRecord& record) {
  // The runs' own test: the count after the call, wrapping, against the lucky call.
  if (WrappingAdd(record.TotalCalls, 1) == record.LuckyCall)
    return {CycleState::kScreenUp, std::nullopt, 1};
  if (WrappingAdd(record.TotalCalls, 2) == record.LuckyCall) return {CycleState::kScreenDue, 1, 2};
  int64_t ahead = int64_t{record.LuckyCall} - record.TotalCalls;
  if (ahead <= 0) return {CycleState::kLuckyCallPassed, std::nullopt, std::nullopt};
  return {CycleState::kCounting, ahead - 1, ahead};
}

std::string_view CycleStateName(CycleState state) {
  switch (state) {
    case CycleState::kCounting:
      return "counting";
    case CycleState::kScreenDue:
      return "screen_due";
    case CycleState::kScreenUp:
      return "screen_up";
    case CycleState::kLuckyCallPassed:
      return "lucky_call_passed";
  }
  return "";
}

std::string CycleInWords(const ConfigRecord& record) {
  Cycle cycle = CycleOf(record);
  switch (cycle.state) {
    case CycleState::kCounting:
      return "the winning screen is written " + Calls(*cycle.calls_until_winning_screen) +
             " from now; the lucky caller is " + Calls(*cycle.calls_until_lucky_call) + " away";
    case CycleState::kScreenDue:
      return "the next call writes the winning screen; the lucky caller is 2 calls away";
    case CycleState::kScreenUp:
      return "the winning screen is up; the next call is the lucky one, and removes it";
    case CycleState::kLuckyCallPassed:
      break;
  }
  return "the lucky call is not ahead of the count: no caller wins until the count wraps past "
         "2147483647";
}

DisplayFileInfo LocateDisplayFile(const ConfigRecord& record) {
  DisplayFileInfo info;
  if (!TextOf(record.DisplayDir.bytes())) {
    info.problem = "the display directory was never set";
    return info;
  }
  if (!TextOf(record.HelloName.bytes())) {
    info.problem = "the hello name was never set";
    return info;
  }
  try {
    info.dos = DisplayFilePath(record, host::DisplayExtension(host::Board()));
    info.path = host::HostPath(*info.dos);
    struct stat status {};
    info.exists = lstat(info.path->c_str(), &status) == 0;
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
  out += Line("Cycle", CycleInWords(record));
  // Rows of several, each under its number.
  for (const RecordField& field : kRecordFields) {
    if (field.count == 1) continue;
    out += std::string(field.label) + ":\n";
    for (size_t k = 0; k < field.count; ++k)
      out += "  " + std::to_string(k + 1) + "  " + ShownField(record, field, k) + "\n";
  }
  return out + BoardSettingsText(host::Board());
}

std::string ShowJson(const ConfigRecord& record, const std::string& record_file) {
  DisplayFileInfo info = LocateDisplayFile(record);
  Cycle cycle = CycleOf(record);
  auto key = [](std::string_view name) { return "  \"" + std::string(name) + "\": "; };
  auto number = [](std::optional<int64_t> n) { return n ? std::to_string(*n) : "null"; };
  std::string out = "{\n";
  out += key("record_file") + JsonHost(record_file) + ",\n";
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
  out += key("display_file_problem") + (info.path ? "null" : JsonHost(info.problem)) + ",\n";
  out += key("display_file_exists") + (info.exists ? "true" : "false") + ",\n";
  out += key("state") + Quoted(CycleStateName(cycle.state)) + ",\n";
  out += key("calls_until_winning_screen") + number(cycle.calls_until_winning_screen) + ",\n";
  out += key("calls_until_lucky_call") + number(cycle.calls_until_lucky_call) + ",\n";
  return out + BoardSettingsJson(host::Board()) + "}\n";
}

std::vector<Finding> CheckBoard() {
  std::vector<Finding> findings;
  CheckRecordNames(findings);
  std::optional<RecordRead> read;
  try {
    read = ReadRecordFile();
  } catch (const Failure& failure) {
    findings.push_back(Problem(VisibleHost(failure.what()),
                               failure.kind() == FailureKind::kFileNotFound
                                   ? ""
                                   : "the counted runs open and lock the record the same way"));
  }
  if (read) {
    const ConfigRecord& record = read->record;
    findings.push_back(CheckRecordFile(read->name));
    CheckRecordSize(*read, findings);
    findings.push_back(CheckCycle(record));
    CheckDisplayFile(record, LocateDisplayFile(record), findings);
    CheckDisplayForm(record, findings);
    if (std::optional<FileSystemHere> here = FileSystemOf(read->name))
      findings.push_back(FileSystemFinding("the record", here->mount, here->direct_io, true));
  }
  findings.push_back(CheckInterpreter());
  if (read) CheckFields(read->record, findings);
  std::vector<std::string> problems = host::SettingProblems(host::Board());
  for (const std::string& problem : problems) findings.push_back(Warning(VisibleHost(problem)));
  if (problems.empty())
    findings.push_back(Ok("every board setting in the environment and in " +
                          std::string(host::kBoardSettingsFile) + " is known and valid"));
  return findings;
}

std::string FindingsText(const std::vector<Finding>& findings, bool colour) {
  std::string out;
  for (const Finding& finding : findings) {
    std::string_view prefix, sgr;
    switch (finding.level) {
      case Level::kOk:
        prefix = "ok:", sgr = "\x1b[32m";
        break;
      case Level::kWarning:
        prefix = "warning:", sgr = "\x1b[33m";
        break;
      case Level::kProblem:
        prefix = "problem:", sgr = "\x1b[1;31m";
        break;
    }
    out += colour ? std::string(sgr) + std::string(prefix) + "\x1b[0m" : std::string(prefix);
    out += " " + finding.what;
    if (!finding.advice.empty()) out += "; " + finding.advice;
    out += "\n";
  }
  return out;
}

std::string FindingsJson(const std::vector<Finding>& findings) {
  static constexpr std::string_view kLevels[] = {"ok", "warning", "problem"};
  std::string out = "[";
  for (size_t i = 0; i < findings.size(); ++i) {
    const Finding& finding = findings[i];
    out += i == 0 ? "\n" : ",\n";
    out += "  {\"level\": " + Quoted(kLevels[static_cast<size_t>(finding.level)]) +
           ", \"what\": " + JsonHost(finding.what) +
           ", \"advice\": " + (finding.advice.empty() ? "null" : JsonHost(finding.advice)) + "}";
  }
  return out + (findings.empty() ? "]\n" : "\n]\n");
}

}  // namespace vella::sysop
