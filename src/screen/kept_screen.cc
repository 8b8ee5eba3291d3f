#include "screen/kept_screen.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>

#include "host/entry_lookup.h"
#include "host/failure.h"
#include "host/place.h"
#include "host/replace_file.h"

namespace vella {
namespace {

using Kind = host::FileAt::Kind;

host::Place WithName(const host::Place& place, std::string_view name) {
  host::Place renamed = place;
  size_t slash = renamed.path.rfind('/');
  renamed.path = (slash == std::string::npos ? std::string() : renamed.path.substr(0, slash + 1)) +
                 std::string(name);
  return renamed;
}

std::string BaseName(const host::Place& place) {
  size_t slash = place.path.rfind('/');
  return slash == std::string::npos ? place.path : place.path.substr(slash + 1);
}

// The copy gone, and its directory once it holds no other.
void DropKeptScreen(const KeptScreen& kept, std::string_view event, const Tell& tell) {
  try {
    host::RemoveFile(kept.place, "the kept screen");
    host::RemoveEmptyDirectory(kKeptDirectory);
  } catch (const Failure& failure) {
    // Harmless: the next writer finds the copy the same as the screen.
    tell(std::string(event) + ": " + failure.what());
  }
}

// What a copy's writer or remover killed midway leaves: its temporary file,
// and the directory with nothing in it.
void ClearKilledCopies(std::string_view name) {
  host::File directory(open(kKeptDirectory, O_PATH | O_DIRECTORY | O_CLOEXEC), kKeptDirectory);
  if (!directory.is_open()) return;
  for (const std::string& stray : host::StrayTemporaryFiles(directory, name))
    unlinkat(directory.fd(), stray.c_str(), 0);
  directory.Close();
  host::RemoveEmptyDirectory(kKeptDirectory);
}

}  // namespace

bool IsBeginningOf(std::string_view part, std::string_view whole) {
  return whole.starts_with(part);
}

std::optional<KeptScreen> FindKeptScreen(std::string_view name) {
  std::optional<std::string> entry = host::FindEntry(kKeptDirectory, name);
  if (!entry) return std::nullopt;
  KeptScreen kept{.place = {.path = host::JoinPath(kKeptDirectory, *entry)}};
  kept.file = host::LookAtFile(kept.place, "the kept screen");
  if (kept.file.kind != Kind::kRegular) return std::nullopt;
  return kept;
}

std::vector<KeptScreen> KeptScreens() {
  std::vector<KeptScreen> kept;
  for (const std::string& name :
       host::DirectoryEntries(kKeptDirectory).value_or(std::vector<std::string>{})) {
    if (name.starts_with('.')) continue;  // no display file's name starts so
    try {
      if (std::optional<KeptScreen> copy = FindKeptScreen(name)) kept.push_back(*std::move(copy));
    } catch (const Failure&) {
      kept.push_back({.place = {.path = host::JoinPath(kKeptDirectory, name)}});
    }
  }
  return kept;
}

bool HasKeptScreen(const host::Place& screen) {
  try {
    return FindKeptScreen(BaseName(screen)).has_value();
  } catch (const Failure&) {
    return false;
  }
}

std::string KeptScreenPath(const KeptScreen& kept) {
  char here[PATH_MAX];
  if (getcwd(here, sizeof here) == nullptr) return kept.place.path;
  return host::JoinPath(here, kept.place.path);
}

void KeepBoardScreen(const host::Place& screen, std::string_view winning, const Tell& tell) {
  host::FileAt now = host::LookAtFile(screen, "the board's screen");
  if (now.kind != Kind::kRegular) return;  // nothing to keep; a link is the writer's refusal
  if (!now.bytes.empty() && IsBeginningOf(now.bytes, winning)) return;
  if (std::optional<KeptScreen> kept = FindKeptScreen(now.name)) {
    // A put-back that was killed: the copy is still the board's screen.
    if (IsBeginningOf(now.bytes, kept->file.bytes)) return;
    FailAt("cannot keep the board's screen", screen.Joined(),
           KeptScreenPath(*kept) + " still holds another one, not yet put back");
  }
  host::MakeDirectory(kKeptDirectory, "the directory of kept screens");
  KeptScreen kept{.place = {.path = host::JoinPath(kKeptDirectory, now.name)}};
  host::ReplaceFile(kept.place, now.bytes, "the kept screen", &now.ownership);
  tell("board's screen " + screen.Joined() + " kept in " + KeptScreenPath(kept));
}

void ForgetKeptScreen(const host::Place& screen, const Tell& tell) {
  ClearKilledCopies(BaseName(screen));
  try {
    host::FileAt now = host::LookAtFile(screen, "the board's screen");
    std::optional<KeptScreen> kept = FindKeptScreen(BaseName(screen));
    if (kept && now.kind == Kind::kRegular && now.bytes == kept->file.bytes)
      DropKeptScreen(*kept, "board's screen", tell);
  } catch (const Failure&) {
    // The copy stays: the next removal finds it the same as the screen.
  }
}

bool HoldsAnotherScreen(const host::Place& screen, std::string_view winning) {
  try {
    host::FileAt now = host::LookAtFile(screen, "the display file");
    return now.kind == Kind::kRegular && !IsBeginningOf(now.bytes, winning);
  } catch (const Failure&) {
    return false;
  }
}

void TakeDownWinningScreen(const host::Place& screen, std::string_view winning, Caller caller,
                           std::string_view event, const Tell& tell) {
  const std::string path = screen.Joined();
  const std::string said(event);
  const bool lucky = caller == Caller::kLuckyCall;
  host::FileAt now;
  std::optional<KeptScreen> kept;
  try {
    now = host::LookAtFile(screen, "the display file");
    kept = FindKeptScreen(now.kind == Kind::kMissing ? BaseName(screen) : now.name);
  } catch (const Failure& failure) {
    tell(said + ": " + failure.what());
    return;
  }
  const bool winning_screen = now.kind == Kind::kRegular && IsBeginningOf(now.bytes, winning);
  if (!kept) ClearKilledCopies(BaseName(screen));
  if (kept) {
    const std::string kept_path = KeptScreenPath(*kept);
    const std::string& board_screen = kept->file.bytes;
    if (now.kind == Kind::kRegular && now.bytes == board_screen) {
      // Put back by a run killed before it removed the copy.
      DropKeptScreen(*kept, said, tell);
      tell("board's screen back at " + path + "; its copy " + kept_path + " removed");
      return;
    }
    // A put-back that was killed left the board's screen begun.
    bool ours = now.kind == Kind::kMissing || winning_screen ||
                (now.kind == Kind::kRegular && IsBeginningOf(now.bytes, board_screen));
    if (!ours) {
      if (lucky)
        tell("board's screen left in " + kept_path + ": " + path +
             " holds another screen than the winning one, left as it is");
      return;
    }
    // Gone (an interpreter's del): back under the name the board gave it.
    host::Place target = now.kind == Kind::kMissing ? WithName(screen, kept->file.name) : screen;
    try {
      host::Replacement how =
          host::ReplaceFile(target, board_screen, "the board's screen", &kept->file.ownership);
      DropKeptScreen(*kept, said, tell);
      tell("board's screen put back at " + target.Joined() + " from " + kept_path +
           (how == host::Replacement::kInPlace
                ? " (rewritten in place: its directory lets no file there be replaced)"
                : ""));
    } catch (const Failure& failure) {
      tell(said + ": cannot put back the board's screen: " + failure.what() + "; it stays in " +
           kept_path);
    }
    return;
  }
  if (now.kind == Kind::kRegular && !winning_screen) {
    if (lucky) tell(said + " not removed: " + path + " holds another screen, left as it is");
    return;
  }
  if (!winning_screen) return;  // nothing there, or not a regular file
  host::Removal removal = host::RemoveRegularFile(screen);
  int error = errno;
  switch (removal) {
    case host::Removal::kRemoved:
      tell(said + " removed: " + path);
      return;
    case host::Removal::kMissing:     // another line's call was first
    case host::Removal::kNotRegular:  // replaced meanwhile: not ours to remove
      return;
    case host::Removal::kRefused:
      break;
  }
  if (now.bytes.empty()) return;  // emptied before: all the directory allows
  std::string refused = said + ": cannot remove " + path + ": " + std::strerror(error);
  try {
    host::EmptyFile(screen, "the display file");
    tell(refused + "; emptied it in place, as its directory allows");
  } catch (const Failure& failure) {
    tell(refused + "; " + failure.what());
  }
}

}  // namespace vella
