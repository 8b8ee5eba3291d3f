/*
 * Exercises the configuration record on disk: the file is opened under whichever spelling is
 * found, read into the global Config, written back and closed. The fixture works inside a
 * temporary directory, because the file is looked up by bare name in the current one. Most checks
 * compare raw bytes on disk, where the call count sits at offsets 128 to 131, low byte first.
 */
#include "app/config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/config_record.h"
#include "host/failure.h"
#include "support/temp_dir.h"

namespace vella {
namespace {

using testing::ScopedChdir;
using testing::TempDir;

class ConfigFileTest : public ::testing::Test {
 protected:
  // Config is a global that outlives a test, so each test starts from a default record.
  void SetUp() override { Config = ConfigRecord{}; }
  // A step that fails can leave the file open; this closes it before the members below are
  // destroyed.
  void TearDown() override { CloseAllFiles(); }

  // What a counted run does with the file.
  static void CountOneCall() {
    // The open must come first, as reading and writing fail when no file is open. Config carries
    // the record from the read to the write.
    OpenConfigFile();
    ReadConfigRecord();
    // A plain signed addition would be undefined at the largest count; here 2147483647 becomes
    // -2147483648.
    Config.TotalCalls = WrappingAdd(Config.TotalCalls, 1);
    WriteConfigRecord();
    CloseConfigFile();
  }

  // The bytes 0, 1, 2, ... of a file `size` bytes long.
  static std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    // Byte i is (7i + 3) modulo 256: offset 128 holds 899 - 768 = 131 and offset 129 holds 138.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
  }

  // Runs `step` and returns the failure it ends with.
  template <typename Step>
  static Failure FailureOf(Step step) {
    try {
      step();
    } catch (const Failure& failure) {
      return failure;
    }
    // Marks the test as failed without ending it; the kind returned below also differs from the
    // kOther that callers expect.
    ADD_FAILURE() << "no failure";
    return Failure(FailureKind::kFileNotFound, "none");
  }

  TempDir dir;
  // Built from dir, so it must stay declared after it.
  ScopedChdir chdir{dir.path()};
};

TEST_F(ConfigFileTest, ShortFileReadsZerosForWhatItLacksAndGrowsTo496) {
  std::string old = Pattern(130);
  dir.Write(kConfigFileName, old);
  OpenConfigFile();
  ReadConfigRecord();
  // The file holds only the two low bytes of the count: 131 + 138 * 256 = 35459. The casts keep a
  // char above 127 from being sign-extended.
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

TEST_F(ConfigFileTest, BytesAfterTheRecordSurvive) {
  std::string old = Pattern(600);
  dir.Write(kConfigFileName, old);
  CountOneCall();
  std::string now = dir.Read(kConfigFileName);
  ASSERT_EQ(now.size(), 600u);
  EXPECT_EQ(now.substr(kRecordSize), old.substr(kRecordSize));
  EXPECT_EQ(now.substr(0, 128), old.substr(0, 128));
  EXPECT_EQ(now.substr(132, kRecordSize - 132), old.substr(132, kRecordSize - 132));
}

TEST_F(ConfigFileTest, CountsAreTwosComplementAndWrap) {
  struct Case {
    std::string before;  // bytes 128 to 131
    int32_t read;
    std::string after;
  };
  // Strings with a NUL inside need the explicit length, or they would end at the first one. Low
  // byte first, 00 00 00 80 is the smallest int32_t.
  const Case cases[] = {
      {"\xff\xff\xff\xff", -1, std::string("\0\0\0\0", 4)},
      {"\xff\xff\xff\x7f", std::numeric_limits<int32_t>::max(), std::string("\0\0\0\x80", 4)},
      {std::string("\0\0\0\x80", 4), std::numeric_limits<int32_t>::min(),
       std::string("\x01\0\0\x80", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    std::string old(kRecordSize, '\0');
    old.replace(128, 4, c.before);
    dir.Write(kConfigFileName, old);
    OpenConfigFile();
    ReadConfigRecord();
    EXPECT_EQ(Config.TotalCalls, c.read);
    CloseConfigFile();
    CountOneCall();
    EXPECT_EQ(dir.Read(kConfigFileName).substr(128, 4), c.after);
  }
}

TEST_F(ConfigFileTest, FindsTheFileInAnyLetterCase) {
  struct Case {
    std::vector<std::string> present;
    std::string counted;  // the one that gets the call
  };
  const Case cases[] = {
      {{}, "VELLA-M.dat"},
      {{"VELLA-M.DAT"}, "VELLA-M.DAT"},
      {{"vella-m.dat"}, "vella-m.dat"},
      {{"VELLA-M.DAT", "VELLA-M.dat", "vella-m.dat"}, "VELLA-M.dat"},
      {{"VELLA-M.DAT.BAK", "XVELLA-M.DAT"}, "VELLA-M.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counted + " among " + std::to_string(c.present.size()));
    for (const std::string& name : dir.Names()) std::filesystem::remove(dir / name);
    for (const std::string& name : c.present) dir.Write(name, std::string(kRecordSize, '\0'));
    CountOneCall();
    std::vector<std::string> expected = c.present;
    // The counted name was not there before, so the run must have created it.
    if (std::find(expected.begin(), expected.end(), c.counted) == expected.end())
      expected.push_back(c.counted);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.Names(), expected);
    // The files written above are all zeros, so a 1 in the count's low byte marks the one that was
    // counted.
    for (const std::string& name : expected)
      EXPECT_EQ(dir.Read(name)[128], name == c.counted ? 1 : 0) << name;
  }
}

TEST_F(ConfigFileTest, UnwritableFileFailsAndKeepsItsContent) {
  std::string old = Pattern(600);
  dir.Write(kConfigFileName, old);
  dir.MakeImmutable(kConfigFileName);
  EXPECT_EQ(FailureOf(CountOneCall).kind(), FailureKind::kOther);
  CloseAllFiles();
  EXPECT_EQ(dir.Read(kConfigFileName), old);
}

TEST_F(ConfigFileTest, FullDiskFailsAtTheWrite) {
  OpenConfigFile();
  ReadConfigRecord();
  // Set after the open and the read, so that only the 496-byte write meets the 100-byte limit.
  testing::ScopedFileSizeLimit full(100);
  EXPECT_EQ(FailureOf(WriteConfigRecord).kind(), FailureKind::kOther);
}

// A record reached through a link is used, but only a regular file holds
// one: anything else fails at once, without blocking in open() and without
// waiting for a lock.
TEST_F(ConfigFileTest, OnlyARegularFileIsTheRecord) {
  ConfigRecord shared;
  shared.TotalCalls = 7;
  RecordBytes shared_bytes = EncodeRecord(shared);
  dir.Write("elsewhere/VELLA-M.dat", std::string(shared_bytes.begin(), shared_bytes.end()));
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::filesystem::path target;  // what the record's name links to; empty: the FIFO itself
    bool usable;
  };
  const Case cases[] = {
      {"link to a record", dir / "elsewhere/VELLA-M.dat", true},
      {"link to /dev/null", "/dev/null", false},
      {"link to a terminal", "/dev/tty", false},
      {"link to a FIFO", dir / "fifo", false},
      {"FIFO", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes a link itself, not its target, so the shared record outlives the loop. Finding
    // nothing on the first pass is no error.
    std::filesystem::remove(dir / kConfigFileName);
    if (c.target.empty()) {
      ASSERT_EQ(mkfifo((dir / kConfigFileName).c_str(), 0600), 0);
    } else {
      std::filesystem::create_symlink(c.target, dir / kConfigFileName);
    }
    if (c.usable) {
      CountOneCall();
    } else {
      // Only the open is called, so the refusal has to come before any read or write.
      EXPECT_EQ(FailureOf(OpenConfigFile).kind(), FailureKind::kOther);
    }
    CloseAllFiles();
  }
  // Read by its own path, not through the link: 7 + 1 = 8 shows that the one usable case counted
  // in the target.
  std::string linked = dir.Read("elsewhere/VELLA-M.dat");
  RecordBytes counted{};
  std::copy(linked.begin(), linked.end(), counted.begin());
  EXPECT_EQ(DecodeRecord(counted).TotalCalls, 8);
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
  // The failed open, which asks for creation, must leave no file behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "locked"));
}

}  // namespace
}  // namespace vella
