#include "record/config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "host/failure.h"
#include "record/config_record.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"

namespace vella {
namespace {

using testing::ScopedChdir;
using testing::TempDir;

class ConfigFileTest : public ::testing::Test {
 protected:
  static void Open() { ConfigFile::OpenForUpdate(); }

  // Runs `step` and returns the failure it ends with.
  template <typename Step>
  static Failure FailureOf(Step step) {
    // Only a Failure is caught here; any other exception leaves the helper and fails the test by
    // itself.
    try {
      step();
    } catch (const Failure& failure) {
      return failure;
    }
    // The test has already failed here. The value returned only completes the function, and its
    // kind differs from the kOther the callers expect.
    ADD_FAILURE() << "no failure";
    return Failure(FailureKind::kFileNotFound, "none");
  }

  // Must stay above `chdir`: members are built in this order and destroyed in reverse, so the path
  // exists before it is entered and `chdir` goes first.
  TempDir dir;
  ScopedChdir chdir{dir.path()};
};

TEST_F(ConfigFileTest, ShortFileReadsZerosForWhatItLacksAndGrowsTo496) {
  // 130 bytes end two bytes into TotalCalls, which starts at 128, so its low half comes from the
  // file and its high half must read as zero.
  std::string old = testing::PatternBytes(130);
  dir.Write(kConfigFileName, old);
  ConfigFile file = ConfigFile::OpenForUpdate();
  ConfigRecord record = file.Read();
  EXPECT_EQ(record.TotalCalls, static_cast<uint8_t>(old[128]) | static_cast<uint8_t>(old[129])
                                                                    << 8);
  EXPECT_EQ(record.LuckyCall, 0);
  for (const auto& line : record.BottomLines) EXPECT_EQ(line.Text(), std::string(60, '\0'));
  file.Write(record);
  file.Close();

  std::string now = dir.Read(kConfigFileName);
  ASSERT_EQ(now.size(), kRecordSize);
  EXPECT_EQ(now.substr(0, 128), old.substr(0, 128));
  EXPECT_EQ(now.substr(130), std::string(kRecordSize - 130, '\0'));
}

TEST_F(ConfigFileTest, FullDiskFailsAtTheWrite) {
  ConfigFile file = ConfigFile::OpenForUpdate();
  ConfigRecord record = file.Read();
  // Set after the open and the read, so that only the write meets the limit; 100 bytes cannot hold
  // a record of 496.
  testing::ScopedFileSizeLimit full(100);
  EXPECT_EQ(FailureOf([&] { file.Write(record); }).kind(), FailureKind::kOther);
}

// A record reached through a link is used, but only a regular file holds
// one: anything else fails at once, without blocking in open() and without
// waiting for a lock.
TEST_F(ConfigFileTest, OnlyARegularFileIsTheRecord) {
  ConfigRecord shared;
  shared.TotalCalls = 7;
  dir.Write(testing::RecordPath("elsewhere"), testing::RecordFileBytes(shared));
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::filesystem::path target;  // what the record's name links to; empty: the FIFO itself
    bool usable;
  };
  const Case cases[] = {
      {"link to a record", dir / testing::RecordPath("elsewhere"), true},
      {"link to /dev/null", "/dev/null", false},
      {"link to a terminal", "/dev/tty", false},
      {"link to a FIFO", dir / "fifo", false},
      {"FIFO", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the entry of the case before, or creating the next would fail with "exists". On a
    // link this removes the link, not its target.
    std::filesystem::remove(dir / kConfigFileName);
    if (c.target.empty()) {
      ASSERT_EQ(mkfifo((dir / kConfigFileName).c_str(), 0600), 0);
    } else {
      std::filesystem::create_symlink(c.target, dir / kConfigFileName);
    }
    if (c.usable) {
      ConfigFile file = ConfigFile::OpenForUpdate();
      ConfigRecord record = file.Read();
      EXPECT_EQ(record.TotalCalls, 7);
      file.WriteCallCount(8);
      file.Close();
    } else {
      EXPECT_EQ(FailureOf(Open).kind(), FailureKind::kOther);
    }
  }
  // The count of 8 must have gone through the link into the target, with every other byte there
  // unchanged.
  shared.TotalCalls = 8;
  EXPECT_EQ(dir.Read(testing::RecordPath("elsewhere")), testing::RecordFileBytes(shared));
}

// A link that leads to no file (a share not mounted) is never followed to
// make a record: that would count apart from the board's.
TEST_F(ConfigFileTest, ALinkToNothingFailsNamingBoth) {
  std::filesystem::create_directory(dir / "mnt-shared");
  std::filesystem::create_symlink("mnt-shared/VELLA-M.dat", dir / kConfigFileName);
  const std::string expected = "cannot open the record " + (dir / kConfigFileName).string() +
                               ": a link to mnt-shared/VELLA-M.dat, which does not exist";
  EXPECT_EQ(std::string(FailureOf(Open).what()), expected);
  EXPECT_EQ(std::string(FailureOf([] { ConfigFile::OpenForReading(); }).what()), expected);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "mnt-shared"));
  EXPECT_EQ(DanglingLinkTarget(kConfigFileName), "mnt-shared/VELLA-M.dat");
  // In other letters, as a record copied from DOS is named.
  std::filesystem::rename(dir / kConfigFileName, dir / "vella-m.DAT");
  EXPECT_NE(std::string(FailureOf(Open).what()).find("a link to mnt-shared/VELLA-M.dat"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "mnt-shared"));
}

// A new record may be read and written by whoever the umask lets: the board
// and the companion may run as different users of one group.
TEST_F(ConfigFileTest, ANewRecordHasTheModeTheUmaskLeaves) {
  for (mode_t mask : {022, 002, 077}) {
    SCOPED_TRACE(mask);
    std::filesystem::remove(dir / kConfigFileName);
    mode_t old = umask(mask);
    ConfigFile::OpenForUpdate().Close();
    umask(old);
    struct stat status {};
    ASSERT_EQ(stat((dir / kConfigFileName).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
  }
}

TEST_F(ConfigFileTest, UnusableDirectoryEntriesFail) {
  std::filesystem::create_directory(dir / "sub");
  {
    // A directory where the file should be.
    ScopedChdir into(dir / "sub");
    std::filesystem::create_directory(kConfigFileName);
    EXPECT_EQ(FailureOf(Open).kind(), FailureKind::kOther);
  }
  // A directory where nothing may be created.
  std::filesystem::create_directory(dir / "locked");
  dir.MakeImmutable("locked");
  ScopedChdir into(dir / "locked");
  EXPECT_EQ(FailureOf(Open).kind(), FailureKind::kOther);
  // The failed open must not leave a file behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "locked"));
}

}  // namespace
}  // namespace vella
