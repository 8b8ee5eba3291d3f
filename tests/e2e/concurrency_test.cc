// Many lines of a board calling at once: every call is counted exactly once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/config_record.h"
#include "support/temp_dir.h"

extern char** environ;

namespace vella {
namespace {

constexpr int kRuns = 64;

// Starts `count` counted runs in `directory` at once (output to /dev/null,
// input at its end) and waits for all of them.
void RunAtOnce(const std::filesystem::path& directory, int count,
               const std::vector<std::string>& extra_env = {}) {
  std::vector<std::string> env_strings(extra_env);
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  std::vector<char*> env;
  for (std::string& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::string program = VELLA_BINARY;
  char* argv[] = {program.data(), nullptr};
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, env.data()), 0);
    children.push_back(pid);
  }
  posix_spawn_file_actions_destroy(&actions);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

ConfigRecord ReadRecord(const testing::TempDir& dir) {
  std::string bytes = dir.Read("VELLA-M.dat");
  EXPECT_EQ(bytes.size(), kRecordSize);
  RecordBytes record{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), record.size()), record.begin());
  return DecodeRecord(record);
}

TEST(ConcurrencyTest, CallsStartedAtOnceAreEachCountedOnce) {
  testing::TempDir dir;
  ConfigRecord record;
  record.TotalCalls = 1000;
  RecordBytes bytes = EncodeRecord(record);
  dir.Write("VELLA-M.dat", std::string(bytes.begin(), bytes.end()));

  RunAtOnce(dir.path(), kRuns);
  EXPECT_EQ(ReadRecord(dir).TotalCalls, 1000 + kRuns);

  // The first calls on a board with no record yet create it once.
  testing::TempDir fresh;
  RunAtOnce(fresh.path(), kRuns);
  EXPECT_EQ(ReadRecord(fresh).TotalCalls, kRuns);
}

}  // namespace
}  // namespace vella
