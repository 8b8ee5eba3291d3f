#include "host/event_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "support/temp_dir.h"

namespace vella::host {
namespace {

using testing::ScopedBoardSettings;
using testing::ScopedEnv;
using testing::TempDir;

TEST(EventLogTest, OneLineWithLocalTimeAndPid) {
  struct Case {
    const char* tz;
    time_t when;
    std::string event;
    std::string line;
  };
  const Case cases[] = {
      {"UTC0", 0, "failure: cannot open",
       "1970-01-01T00:00:00+00:00 vellamorinth[42]: failure: cannot open\n"},
      {"EET-2", 1700000000, "x", "2023-11-15T00:13:20+02:00 vellamorinth[42]: x\n"},
      {"NST+3:30", 1700000000, "x", "2023-11-14T18:43:20-03:30 vellamorinth[42]: x\n"},
      // A record's text may hold any byte: the event stays one line, nothing
      // in it acts on a terminal (8-bit controls included), and a DOS name
      // keeps its backslashes.
      {"UTC0", 0,
       "del C:\\A\nB\r\x1b[2J\x7f\x01 \xe9\x9b"
       "2J\x80\x9f\xa0~",
       "1970-01-01T00:00:00+00:00 vellamorinth[42]: "
       "del C:\\A\\x0AB\\x0D\\x1B[2J\\x7F\\x01 \\xE9\\x9B2J\\x80\\x9F\\xA0~\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    ScopedEnv tz("TZ", c.tz);
    tzset();
    EXPECT_EQ(EventLine(c.event, c.when, 42), c.line);
  }
  tzset();
}

TEST(EventLogTest, AppendsToARegularFileAndOtherwiseDoesNothing) {
  TempDir dir;
  const std::string log = (dir / "events.log").string();
  {
    ScopedBoardSettings unset({});
    LogEvent("not logged");
    ScopedBoardSettings empty({"VELLAMORINTH_LOG="});
    LogEvent("not logged");
  }
  EXPECT_FALSE(dir.Exists("events.log"));

  dir.Write("events.log", "earlier line\n");
  {
    ScopedBoardSettings set({"VELLAMORINTH_LOG=" + log});
    LogEvent("first");
    LogEvent("second");
  }
  std::string text = dir.Read("events.log");
  EXPECT_TRUE(text.starts_with("earlier line\n")) << text;
  EXPECT_NE(text.find("]: first\n"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("]: second\n")) << text;

  // A directory, a FIFO nobody reads, a missing directory: nothing, at once.
  dir.MakeDirectory("a directory");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const char* name : {"a directory", "fifo", "missing/events.log"}) {
    SCOPED_TRACE(name);
    ScopedBoardSettings set({"VELLAMORINTH_LOG=" + (dir / name).string()});
    LogEvent("not logged");
  }
  EXPECT_FALSE(dir.Exists("missing"));

  // Only a regular file, however another kind is reached: a FIFO that has a
  // reader, a pipe, standard error.
  int fifo_reader = open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  int pipe_ends[2];
  ASSERT_EQ(pipe2(pipe_ends, O_NONBLOCK | O_CLOEXEC), 0);
  int saved_stderr = dup(2);
  ASSERT_EQ(dup2(pipe_ends[1], 2), 2);
  for (std::string name : {(dir / "fifo").string(), "/proc/self/fd/" + std::to_string(pipe_ends[1]),
                           std::string("/dev/stderr")}) {
    ScopedEnv set("VELLAMORINTH_LOG", name.c_str());
    LogEvent("not logged");
  }
  dup2(saved_stderr, 2);
  close(saved_stderr);
  char byte;
  EXPECT_LT(read(fifo_reader, &byte, 1), 1);
  EXPECT_LT(read(pipe_ends[0], &byte, 1), 1);
  close(fifo_reader);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

// check tells what the run would meet: a line is appended exactly where no
// problem is told, and telling it makes and writes nothing.
TEST(EventLogTest, LogProblemTellsWhatTheRunMeets) {
  TempDir dir;
  dir.Write("events.log", "");
  dir.Write("locked.log", "");
  dir.MakeImmutable("locked.log");
  dir.MakeDirectory("a directory");
  dir.MakeDirectory("locked");
  dir.MakeImmutable("locked");
  dir.Write("a file", "");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string name;
    std::optional<std::string> problem;
  };
  const Case cases[] = {
      {"events.log", std::nullopt},
      {"new.log", std::nullopt},
      {"a directory", "it is a directory"},
      {"fifo", "it is not a regular file"},
      {"locked.log", "Operation not permitted"},
      {"missing/events.log", "its directory " + (dir / "missing").string() + " does not exist"},
      {"a file/events.log", "its directory " + (dir / "a file").string() + " is not a directory"},
      {"locked/events.log",
       "it cannot be made in " + (dir / "locked").string() + ": " + std::strerror(EPERM)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / c.name;
    std::set<std::string> before = dir.List();
    EXPECT_EQ(LogProblem(path), c.problem);
    EXPECT_EQ(dir.List(), before);
    ScopedBoardSettings set({"VELLAMORINTH_LOG=" + path});
    LogEvent("logged");
    bool appended =
        std::filesystem::is_regular_file(path) && dir.Read(c.name).ends_with("]: logged\n");
    EXPECT_EQ(appended, !c.problem.has_value());
  }
}

}  // namespace
}  // namespace vella::host
