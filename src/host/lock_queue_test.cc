#include "host/lock_queue.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "support/wait.h"

namespace vella::host {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

struct stat StatusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status;
}

class LockQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeDirectory("first");
    dir_.MakeDirectory("second");
    dir_.Write("record", "bytes");
    record_ = StatusOf(dir_ / "record");
  }
  testing::TempDir dir_;
  std::string first_ = (dir_ / "first").string();
  std::string second_ = (dir_ / "second").string();
  const char* directories_[2] = {first_.c_str(), second_.c_str()};
  struct stat record_ {};
};

TEST_F(LockQueueTest, OneFileOfThisUsersPerSharedFileInTheFirstDirectoryThatTakesIt) {
  LockQueue queue = LockQueue::For(record_, directories_);
  ASSERT_TRUE(queue.is_open());
  EXPECT_EQ(queue.path().rfind(first_ + "/", 0), 0u) << queue.path();
  struct stat made = StatusOf(queue.path());
  EXPECT_TRUE(S_ISREG(made.st_mode));
  EXPECT_EQ(made.st_mode & 07777, 0600u);
  EXPECT_EQ(made.st_uid, geteuid());
  // The same line for the same file, whoever asks; another file's elsewhere.
  EXPECT_EQ(LockQueue::For(record_, directories_).path(), queue.path());
  dir_.Write("other", "bytes");
  EXPECT_NE(LockQueue::For(StatusOf(dir_ / "other"), directories_).path(), queue.path());
  // A directory that does not take it gives way to the next.
  const char* missing_first[] = {"/nonexistent/directory", second_.c_str()};
  EXPECT_EQ(LockQueue::For(record_, missing_first).path().rfind(second_ + "/", 0), 0u);
  // A local file is not shared: its waits go straight to its lock.
  File local(open((dir_ / "record").c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_FALSE(SharedOverTheNetwork(local.fd()));
}

// What someone else planted under the queue's name is never waited on, nor
// written through.
TEST_F(LockQueueTest, WhatStandsUnderItsNameAndIsNotThisUsersFileIsPassedOver) {
  const std::string name = LockQueue::For(record_, directories_).path().substr(first_.size());
  ASSERT_EQ(unlink((first_ + name).c_str()), 0);
  const struct {
    const char* what;
    bool needs_root;
    void (*plant)(const std::string& path, const std::string& target);
  } cases[] = {
      {"a link", false,
       [](const std::string& path, const std::string& target) {
         ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
       }},
      {"a FIFO", false,
       [](const std::string& path, const std::string&) {
         ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
       }},
      {"a directory", false,
       [](const std::string& path, const std::string&) {
         ASSERT_EQ(mkdir(path.c_str(), 0777), 0);
       }},
      {"another user's file", true,
       [](const std::string& path, const std::string&) {
         File planted(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
         ASSERT_TRUE(planted.is_open());
         ASSERT_EQ(fchown(planted.fd(), 65534, 65534), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && geteuid() != 0) continue;  // a file can be given away only by root
    const std::string planted = first_ + name;
    const std::string target = (dir_ / "target").string();
    c.plant(planted, target);
    LockQueue queue = LockQueue::For(record_, directories_);
    EXPECT_EQ(queue.path(), second_ + name);
    EXPECT_FALSE(dir_.Exists("target"));  // nothing made through the link
    const char* only_first[] = {first_.c_str()};
    EXPECT_FALSE(LockQueue::For(record_, only_first).is_open());
    std::filesystem::remove(planted);
    std::filesystem::remove(second_ + name);
  }
}

// One run at a time has its turn; the next one's comes the moment it is given
// up, and not after the limit.
TEST_F(LockQueueTest, ATurnComesWhenTheOneBeforeGivesItUpOrTheLimitEndsTheWait) {
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    close(go[1]);
    LockQueue queue = LockQueue::For(record_, directories_);
    bool turn = queue.WaitForTurn(steady_clock::now() + milliseconds(1000), true) == 0;
    char byte = turn ? 'y' : 'n';
    if (write(ready[1], &byte, 1) != 1) _exit(2);
    pollfd go_on{.fd = go[0], .events = POLLIN, .revents = 0};
    if (poll(&go_on, 1, 20'000) < 0) _exit(2);  // held until the test lets go
    _exit(0);                                   // the turn goes with the process
  }
  close(ready[1]);
  close(go[0]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  ASSERT_EQ(byte, 'y');

  LockQueue queue = LockQueue::For(record_, directories_);
  EXPECT_EQ(queue.WaitForTurn(steady_clock::now() + milliseconds(100), true), -1);
  EXPECT_EQ(errno, ETIMEDOUT);
  // Given up while this one waits: the turn comes then, long before the limit.
  std::thread release([&] {
    EXPECT_TRUE(
        testing::WaitUntilBlocked(getpid(), testing::WaitingForFileLock, "waiting for its turn"));
    close(go[1]);
  });
  auto start = steady_clock::now();
  EXPECT_EQ(queue.WaitForTurn(start + std::chrono::seconds(10), true), 0);
  EXPECT_LT(steady_clock::now() - start, milliseconds(3000));
  release.join();
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace vella::host
