// The temporary file is gone however its owner leaves, and only when it was
// this object's own.
#include "host/temporary_file.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vella::host {
namespace {

using testing::TempDir;

TEST(TemporaryFileTest, IsRemovedOnEveryWayOutUnlessKept) {
  TempDir dir;
  const std::string pattern = dir / "probe-XXXXXX";
  std::string name;
  // An early return.
  auto early = [&] {
    TemporaryFile temporary(pattern);
    name = temporary.name();
    if (temporary.is_open()) return;
    ADD_FAILURE() << "not made";
  };
  early();
  EXPECT_NE(name, pattern);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
  // A failure thrown past it, with the file still open.
  try {
    TemporaryFile temporary(pattern);
    ASSERT_TRUE(dir.Exists(temporary.name().substr(dir.path().size() + 1)));
    throw std::runtime_error("failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
  // Moved: the new owner removes it, once.
  {
    TemporaryFile moved;
    {
      TemporaryFile first(pattern);
      moved = std::move(first);
    }
    EXPECT_EQ(dir.Names().size(), 1u);
    moved = TemporaryFile(pattern);  // the old one goes as the new one comes
    EXPECT_EQ(dir.Names().size(), 1u);
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
  // Removed before its scope ends, and only once.
  {
    TemporaryFile temporary(pattern);
    temporary.Remove();
    EXPECT_EQ(dir.Names(), std::vector<std::string>{});
    dir.Write(temporary.name().substr(dir.path().size() + 1), "another's");
  }
  EXPECT_EQ(dir.Names().size(), 1u);
  for (const std::string& left : dir.Names()) std::filesystem::remove(dir / left);
  // Kept: left for whoever wants it.
  {
    TemporaryFile temporary(pattern);
    name = temporary.name();
    temporary.Keep();
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{name.substr(dir.path().size() + 1)});
}

TEST(TemporaryFileTest, NeverTakesOrRemovesAFileThatWasThere) {
  TempDir dir;
  dir.Write("taken", "the sysop's");
  File directory(open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  {
    TemporaryFile temporary(directory.fd(), "taken", 0600, dir / "taken");
    EXPECT_FALSE(temporary.is_open());
    EXPECT_EQ(temporary.error(), EEXIST);
  }
  EXPECT_EQ(dir.Read("taken"), "the sysop's");
  {
    TemporaryFile missing((dir / "no/such/XXXXXX").string());
    EXPECT_FALSE(missing.is_open());
    EXPECT_EQ(missing.error(), ENOENT);
  }
  {
    TemporaryFile temporary(directory.fd(), "new", 0600, dir / "new");
    ASSERT_TRUE(temporary.is_open());
    EXPECT_EQ(temporary.file().path(), dir / "new");
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"taken"});
}

}  // namespace
}  // namespace vella::host
