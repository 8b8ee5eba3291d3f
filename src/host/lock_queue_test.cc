#include "host/lock_queue.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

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

class PlaceHolder;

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
  // Other processes holding places until `holders` has `count` of them.
  void HoldPlaces(std::vector<std::unique_ptr<PlaceHolder>>& holders, int count);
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

// A run of another process that holds a place in the line until Release(),
// which ends it.
class PlaceHolder {
 public:
  PlaceHolder(const struct stat& record, std::span<const char* const> directories) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      LockQueue queue = LockQueue::For(record, directories);
      // Quick to pass places that do not change hands, as the test's holders'
      // do not: each one takes the first free place of any row.
      bool turn =
          queue.WaitForTurn(steady_clock::now() + milliseconds(5000), milliseconds(50), true) == 0;
      char byte = turn ? 'y' : 'n';
      if (write(ready[1], &byte, 1) != 1) _exit(2);
      for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    held_ = read(ready[0], &byte, 1) == 1 && byte == 'y';
    close(ready[0]);
  }
  ~PlaceHolder() { Release(); }
  PlaceHolder(const PlaceHolder&) = delete;
  PlaceHolder& operator=(const PlaceHolder&) = delete;
  bool held() const { return held_; }
  pid_t pid() const { return pid_; }
  // The place goes with the process.
  void Release() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

void LockQueueTest::HoldPlaces(std::vector<std::unique_ptr<PlaceHolder>>& holders, int count) {
  while (static_cast<int>(holders.size()) < count) {
    holders.push_back(std::make_unique<PlaceHolder>(record_, directories_));
    ASSERT_TRUE(holders.back()->held()) << "holder " << holders.size();
  }
}

// A few runs at a time have a place; the next one's comes the moment one is
// given up, and not after the limit.
TEST_F(LockQueueTest, APlaceComesWhenOneBeforeGivesItUpOrTheLimitEndsTheWait) {
  std::vector<std::unique_ptr<PlaceHolder>> holders;
  ASSERT_NO_FATAL_FAILURE(HoldPlaces(holders, kPlacesAtTheServer));
  LockQueue queue = LockQueue::For(record_, directories_);
  auto start = steady_clock::now();
  EXPECT_EQ(queue.WaitForTurn(start + milliseconds(100), std::chrono::seconds(10), true), -1);
  EXPECT_EQ(errno, ETIMEDOUT);
  // Given up while this one waits: the place comes then, long before the limit.
  std::thread release([&] {
    EXPECT_TRUE(
        testing::WaitUntilBlocked(getpid(), testing::WaitingForLock, "waiting for a place"));
    for (auto& holder : holders) holder->Release();
  });
  EXPECT_EQ(queue.WaitForTurn(steady_clock::now() + std::chrono::seconds(10),
                              std::chrono::seconds(10), true),
            0);
  EXPECT_LT(steady_clock::now() - start, milliseconds(3000));
  release.join();
}

// A place that does not change hands (its run stopped by a caller's Ctrl+S,
// or stuck) holds the others back for the patience only, not the limit:
// they take the places of the next row. Those of the last row are waited
// for, however long: more waiters at the server would stall its client.
TEST_F(LockQueueTest, APlaceThatDoesNotChangeHandsIsPassedAfterThePatience) {
  std::vector<std::unique_ptr<PlaceHolder>> holders;
  ASSERT_NO_FATAL_FAILURE(HoldPlaces(holders, kPlacesAtTheServer));
  LockQueue queue = LockQueue::For(record_, directories_);
  auto start = steady_clock::now();
  EXPECT_EQ(queue.WaitForTurn(start + std::chrono::seconds(30), milliseconds(200), true), 0);
  auto waited = steady_clock::now() - start;
  EXPECT_GE(waited, milliseconds(200));
  EXPECT_LT(waited, milliseconds(3000));

  // Every place taken by other processes: a process's own locks never
  // collide.
  queue = LockQueue();
  ASSERT_NO_FATAL_FAILURE(HoldPlaces(holders, kPlacesAtTheServer * kRowsOfPlaces));
  LockQueue last = LockQueue::For(record_, directories_);
  start = steady_clock::now();
  EXPECT_EQ(last.WaitForTurn(start + milliseconds(1000), milliseconds(200), true), -1);
  EXPECT_EQ(errno, ETIMEDOUT);
  EXPECT_GE(steady_clock::now() - start, milliseconds(1000));
}

}  // namespace
}  // namespace vella::host
