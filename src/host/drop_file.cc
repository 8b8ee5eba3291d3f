#include "host/drop_file.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "host/entry_lookup.h"
#include "host/failure.h"
#include "host/file.h"
#include "host/letter_case.h"
#include "text/blanks.h"
#include "text/cp437.h"
#include "text/escape.h"
#include "text/utf8.h"

namespace vella::host {
namespace {

constexpr std::string_view kNodeMark = "{node}";

std::optional<int32_t> WholeNumber(std::string_view text) {
  text = TrimBlanksAndTabs(text);
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != text.npos)
    return std::nullopt;
  int32_t value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The text as UTF-8, and whether it holds a control character (a tab aside,
// which blanks a name's ends).
std::string AsUtf8(std::string_view bytes, bool utf8, bool& control) {
  std::string out;
  for (size_t at = 0; at < bytes.size();) {
    char32_t c;
    if (utf8) {
      Utf8Character decoded = DecodeUtf8(bytes.substr(at));
      c = decoded.code_point;
      at += decoded.length;
    } else {
      c = static_cast<uint8_t>(bytes[at++]);
      if (c >= 0x80) c = Cp437ToUnicode(static_cast<uint8_t>(c));
    }
    if (IsControl(c) && c != '\t') control = true;
    AppendUtf8(out, c);
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  // Nearly always ASCII alone: no character to decode, eight bytes a step.
  size_t at = 0;
  for (uint64_t word; at + sizeof word <= text.size(); at += sizeof word) {
    std::memcpy(&word, text.data() + at, sizeof word);
    if (word & 0x8080808080808080u) break;
  }
  while (at < text.size() && static_cast<uint8_t>(text[at]) < 0x80) ++at;
  while (at < text.size()) {
    Utf8Character decoded = DecodeUtf8(text.substr(at));
    if (!decoded.valid) return false;
    at += decoded.length;
  }
  return true;
}

std::string QuotedName(std::string_view utf8) { return Quoted(VisibleHost(utf8)); }

// The file's name with the node in place of {node}; none, and why, when the
// setting names {node} and the board gives none.
std::optional<std::string> Substituted(const BoardSettings& settings, std::string& problem) {
  std::string path = settings.drop_file;
  for (size_t at; (at = path.find(kNodeMark)) != std::string::npos;) {
    if (!settings.node) {
      problem = "drop file " + VisibleHost(settings.drop_file) +
                ": it names {node}, and no VELLAMORINTH_NODE is in use";
      return std::nullopt;
    }
    path.replace(at, kNodeMark.size(), std::to_string(*settings.node));
  }
  return path;
}

// Opens `name` in `directory` for reading without waiting and without
// leaving the directory: a link to a file beside it is followed, one that
// leads out is refused (EXDEV). Where the kernel has no openat2, no link is
// followed (ELOOP).
int OpenBeneath(int directory, const std::string& name) {
  open_how how{};
  how.flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  int fd = static_cast<int>(syscall(SYS_openat2, directory, name.c_str(), &how, sizeof how));
  if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return fd;
  return openat(directory, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
}

std::string OpenProblem(int error) {
  if (error == EXDEV) return "a link that leads out of its directory";
  if (error == ELOOP) return "a link";
  return std::strerror(error);
}

}  // namespace

const DropFileLayout* DropFileLayoutNamed(std::string_view name, std::optional<int>* node) {
  if (node != nullptr) node->reset();
  for (const DropFileLayout& layout : kDropFileLayouts) {
    size_t n = layout.name.find('n');
    if (n == std::string_view::npos) {
      if (EqualsIgnoringCase(name, layout.name)) return &layout;
      continue;
    }
    if (name.size() != layout.name.size() ||
        !EqualsIgnoringCase(name.substr(0, n), layout.name.substr(0, n)) ||
        !EqualsIgnoringCase(name.substr(n + 1), layout.name.substr(n + 1)))
      continue;
    char digit = UpperAtoZ(name[n]);
    int value = digit >= '1' && digit <= '9'   ? digit - '0'
                : digit >= 'A' && digit <= 'F' ? digit - 'A' + 10
                                               : 0;
    if (value == 0) continue;
    if (node != nullptr) *node = value;
    return &layout;
  }
  return nullptr;
}

DropFileReading ParseDropFile(const DropFileLayout& layout, std::string_view text,
                              std::optional<int> node) {
  DropFileReading reading;
  auto refuse = [&](std::string why) {
    reading.problem = std::move(why);
    return reading;
  };
  text = text.substr(0, text.find('\x1A'));
  if (text.find('\0') != std::string_view::npos) return refuse("holds a NUL byte: not a text file");
  std::vector<std::string_view> lines;
  lines.reserve(64);  // DOOR.SYS's 52 and a few more
  for (size_t start = 0; start < text.size();) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  if (lines.size() < layout.lines)
    return refuse("has " + std::to_string(lines.size()) + " lines, fewer than the " +
                  std::to_string(layout.lines) + " of " + std::string(layout.name));
  const bool utf8 = IsValidUtf8(text);
  // A field of line `number`, and whether it holds a control character.
  auto field = [&](size_t number, bool& control) -> std::string {
    if (number == 0 || number > lines.size()) return {};
    return AsUtf8(TrimBlanksAndTabs(lines[number - 1]), utf8, control);
  };
  bool control = false;
  Caller caller;
  caller.real_name = field(layout.real_name, control);
  if (layout.last_name != 0) {
    std::string last = field(layout.last_name, control);
    if (!last.empty()) caller.real_name += (caller.real_name.empty() ? "" : " ") + last;
  }
  caller.alias = field(layout.alias, control);
  if (control)
    return refuse("a name holds control bytes (" + QuotedName(caller.real_name) +
                  (caller.alias.empty() ? "" : ", alias " + QuotedName(caller.alias)) + ")");
  if (caller.real_name.empty())
    return refuse("line " + std::to_string(layout.real_name) + " names no caller");
  std::optional<int32_t> security = WholeNumber(lines[layout.security - 1]);
  if (!security)
    return refuse("line " + std::to_string(layout.security) + ", the security level, is " +
                  QuotedName(AsUtf8(lines[layout.security - 1], utf8, control)) +
                  ", not a whole number");
  caller.security = *security;
  caller.node = node;
  if (layout.node != 0) {
    // A node as VELLAMORINTH_NODE takes them; another number is not the line's.
    std::optional<int32_t> own = WholeNumber(lines[layout.node - 1]);
    if (own && *own <= 65535) caller.node = *own;
  }
  reading.caller = std::move(caller);
  return reading;
}

DropFileReading ReadDropFile(const BoardSettings& settings) {
  DropFileReading reading;
  std::optional<std::string> path = Substituted(settings, reading.problem);
  if (!path) return reading;
  reading.path = *path;
  auto refuse = [&](const std::string& why) {
    reading.problem = "drop file " + VisibleHost(reading.path) + ": " + why;
    return reading;
  };
  size_t slash = path->rfind('/');
  std::string prefix = slash == std::string::npos ? "" : path->substr(0, slash + 1);
  std::string directory = prefix.empty() ? "." : prefix;
  std::string name = path->substr(prefix.size());
  std::optional<int> node;
  const DropFileLayout* layout = DropFileLayoutNamed(name, &node);
  if (layout == nullptr) return refuse("not the name of a drop file this program reads");
  // The wrapper's number before the name's: some boards write DORINFO1.DEF
  // on every node, each in a directory of the node's own.
  if (settings.node) node = settings.node;
  File parent(open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC), directory);
  if (!parent.is_open()) return refuse(OpenProblem(errno));
  int fd = OpenBeneath(parent.fd(), name);
  if (fd < 0 && errno == ENOENT) {
    // Written by a board on DOS in its own letters, or in lower case (DOOR32's rule on Linux).
    if (std::optional<std::string> entry = FindEntry(prefix, name)) {
      name = *entry;
      reading.path = prefix + name;
      fd = OpenBeneath(parent.fd(), name);
    } else {
      errno = ENOENT;
    }
  }
  if (fd < 0) {
    reading.missing = errno == ENOENT;
    return refuse(OpenProblem(errno));
  }
  File file(fd, reading.path);
  struct stat st {};
  if (fstat(fd, &st) != 0) return refuse(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return refuse("not a regular file");
  // One byte more than the limit tells a larger file; not cleared first (8 KiB
  // of zeros cost more than the rest of the reading).
  uint8_t buffer[kDropFileLimit + 1];
  size_t length = 0;
  try {
    length = file.ReadAt(buffer, 0, "the drop file");
  } catch (const Failure& failure) {
    reading.problem = failure.what();
    return reading;
  }
  std::string_view text(reinterpret_cast<const char*>(buffer), length);
  if (text.size() > kDropFileLimit)
    return refuse("larger than " + std::to_string(kDropFileLimit / 1024) + " KiB: not a drop file");
  DropFileReading parsed = ParseDropFile(*layout, text, node);
  if (!parsed.caller) return refuse(parsed.problem);
  reading.caller = std::move(parsed.caller);
  return reading;
}

std::string CallerText(const Caller& caller) {
  std::string text = QuotedName(caller.real_name);
  std::string details;
  if (!caller.alias.empty()) details = "alias " + QuotedName(caller.alias);
  if (caller.node)
    details += (details.empty() ? "node " : ", node ") + std::to_string(*caller.node);
  return details.empty() ? text : text + " (" + details + ")";
}

bool SameCallerName(std::string_view a, std::string_view b) {
  return EqualsIgnoringCase(TrimBlanksAndTabs(a), TrimBlanksAndTabs(b));
}

std::optional<std::string> WhyNotCounted(const Caller& caller, std::string_view sysop_name,
                                         const BoardSettings& settings) {
  // The caller's names are trimmed already.
  auto named = [&](std::string_view name) {
    name = TrimBlanksAndTabs(name);
    return !name.empty() && (EqualsIgnoringCase(caller.real_name, name) ||
                             (!caller.alias.empty() && EqualsIgnoringCase(caller.alias, name)));
  };
  auto who = [&] { return "caller " + CallerText(caller); };
  if (!settings.count_sysop) {
    // The field's padding goes before its letters are made UTF-8.
    sysop_name = TrimBlanksAndTabs(sysop_name.substr(0, sysop_name.find('\0')));
    std::string sysop;
    for (char c : sysop_name) AppendCp437AsUtf8(sysop, static_cast<uint8_t>(c));
    if (named(sysop))
      return who() + " is the sysop (VELLAMORINTH_COUNT_SYSOP=yes counts the sysop's calls)";
  }
  for (const std::string& skipped : settings.skip_callers) {
    if (named(skipped)) return who() + " is one of VELLAMORINTH_SKIP_CALLERS";
  }
  if (settings.min_security && caller.security < *settings.min_security)
    return who() + " has security level " + std::to_string(caller.security) +
           ", below VELLAMORINTH_MIN_SECURITY=" + std::to_string(*settings.min_security);
  return std::nullopt;
}

}  // namespace vella::host
