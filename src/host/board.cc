#include "host/board.h"

#include <errno.h>
#include <fcntl.h>

#include <new>
#include <string>

#include "host/file.h"
#include "host/place.h"

namespace vella::host {
namespace {

void Read(const char* const* environment, std::string_view directory, BoardSettings& settings) {
  for (; *environment != nullptr; ++environment) {
    // Told apart by the first letter, before measuring it (PATH is long).
    if ((*environment)[0] != 'V') continue;
    std::string_view entry = *environment;
    if (entry.starts_with("VELLAMORINTH_")) TakeEnvironmentEntry(entry, settings);
  }
  // Nearly always absent: one failed open, and nothing built for it.
  std::string joined =
      directory.empty() ? std::string() : JoinPath(std::string(directory), kBoardSettingsFile);
  const char* path = directory.empty() ? kBoardSettingsFile : joined.c_str();
  OpenOutcome outcome;
  File file = TryOpenRegularFile(path, O_RDONLY, 0, outcome);
  if (outcome == OpenOutcome::kRefused && errno == ENOENT) return;
  TakeSettingsFile(outcome, file, path, settings);
}

// Made on first use and never destroyed: nothing to do for it when the
// program ends. Not a function's static: its guard, for threads the
// programs do not have, cost every counted run 80 instructions (bench/run).
alignas(BoardSettings) unsigned char storage[sizeof(BoardSettings)];
BoardSettings* installed = nullptr;

BoardSettings& Installed() {
  if (installed == nullptr) installed = new (storage) BoardSettings();
  return *installed;
}

}  // namespace

BoardSettings ReadBoardSettings(const char* const* environment, std::string_view directory) {
  BoardSettings settings;
  Read(environment, directory, settings);
  return settings;
}

const BoardSettings& Board() { return Installed(); }

void UseBoardSettings(BoardSettings settings) { Installed() = std::move(settings); }

void LoadBoardSettings(const char* const* environment) {
  // Read where they stay: this is every counted run's start.
  Read(environment, "", Installed());
}

}  // namespace vella::host
