#include "record/config_file.h"

#include <gtest/gtest.h>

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
  void SetUp() override { Config = ConfigRecord{}; }
  void TearDown() override { CloseAllFiles(); }

  // Runs `step` and returns the failure it ends with.
  template <typename Step>
  static Failure FailureOf(Step step) {
    try {
      step();
    } catch (const Failure& failure) {
      return failure;
    }
    ADD_FAILURE() << "no failure";
    return Failure(FailureKind::kFileNotFound, "none");
  }

  TempDir dir;
  ScopedChdir chdir{dir.path()};
};

TEST_F(ConfigFileTest, ShortFileReadsZerosForWhatItLacksAndGrowsTo496) {
  std::string old = testing::PatternBytes(130);
  dir.Write(kConfigFileName, old);
  OpenConfigFile();
  ReadConfigRecord();
  EXPECT_EQ(Config.TotalCalls, static_cast<uint8_t>(old[128]) | static_cast<uint8_t>(old[129])
                                                                    << 8);
  EXPECT_EQ(Config.LuckyCall, 0);
  for (const auto& line : Config.BottomLines) EXPECT_EQ(line.Text(), std::string(60, '\0'));
  WriteConfigRecord();
  CloseConfigFile();

  std::string now = dir.Read(kConfigFileName);
  ASSERT_EQ(now.size(), kRecordSize);
  EXPECT_EQ(now.substr(0, 128), old.substr(0, 128));
  EXPECT_EQ(now.substr(130), std::string(kRecordSize - 130, '\0'));
}

TEST_F(ConfigFileTest, FullDiskFailsAtTheWrite) {
  std::filesystem::create_symlink("/dev/full", dir / kConfigFileName);
  OpenConfigFile();
  ReadConfigRecord();
  EXPECT_EQ(FailureOf(WriteConfigRecord).kind(), FailureKind::kOther);
}

TEST_F(ConfigFileTest, UnusableDirectoryEntriesFail) {
  std::filesystem::create_directory(dir / "sub");
  {
    // A directory where the file should be.
    ScopedChdir into(dir / "sub");
    std::filesystem::create_directory(kConfigFileName);
    EXPECT_EQ(FailureOf(OpenConfigFile).kind(), FailureKind::kOther);
  }
  // A directory where nothing may be created.
  std::filesystem::create_directory(dir / "locked");
  dir.MakeImmutable("locked");
  ScopedChdir into(dir / "locked");
  EXPECT_EQ(FailureOf(OpenConfigFile).kind(), FailureKind::kOther);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "locked"));
}

}  // namespace
}  // namespace vella
