#include "host/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace vella::host {
namespace {

using testing::TempDir;

constexpr char kMountInfo[] =
    "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "30 22 0:40 /export /srv rw,relatime shared:7 - nfs4 files:/export "
    "rw,vers=4.2,local_lock=none,addr=10.0.0.2\n"
    "31 30 0:46 / /srv/bbs rw,relatime - fuse.glusterfs 10.0.0.3:board "
    "rw,user_id=0,group_id=0,default_permissions,allow_other,max_read=131072\n"
    "32 22 0:47 / /mnt/my\\040disk rw shared:9 master:2 - vfat /dev/sdb1 rw,fmask=0022\n"
    "33 22 0:48 / /mnt/old rw - nfs old:/x rw,nolock\n"
    "34 33 0:49 / /mnt/old rw - cifs //nas/old rw,nobrl,cache=strict\n";

TEST(FileSystemTest, FindsTheMountHoldingAPath) {
  struct Case {
    const char* path;
    const char* type;
    const char* mount_point;
  };
  const Case cases[] = {
      {"/", "ext4", "/"},
      {"/home/bbs/VELLA-M.dat", "ext4", "/"},
      {"/srv", "nfs4", "/srv"},
      {"/srv/disp/HELLO1.BBS", "nfs4", "/srv"},
      {"/srvx/VELLA-M.dat", "ext4", "/"},  // not inside /srv
      {"/srv/bbs/VELLA-M.dat", "fuse.glusterfs", "/srv/bbs"},
      {"/mnt/my disk/DISP", "vfat", "/mnt/my disk"},
      {"/mnt/old/VELLA-M.dat", "cifs", "/mnt/old"},  // the later mount over the same place
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::optional<Mount> mount = MountHolding(kMountInfo, c.path);
    ASSERT_TRUE(mount.has_value());
    EXPECT_EQ(mount->type, c.type);
    EXPECT_EQ(mount->mount_point, c.mount_point);
  }
  EXPECT_FALSE(MountHolding("", "/srv").has_value());
  EXPECT_FALSE(MountHolding("22 1 254:0 / / rw\n", "/srv").has_value());  // cut short
}

TEST(FileSystemTest, KeepsTheSourceAndBothSetsOfOptions) {
  std::optional<Mount> nfs = MountHolding(kMountInfo, "/srv/x");
  ASSERT_TRUE(nfs.has_value());
  EXPECT_EQ(nfs->source, "files:/export");
  EXPECT_TRUE(nfs->Has("relatime"));    // the mount's
  EXPECT_TRUE(nfs->Has("local_lock"));  // the file system's
  EXPECT_EQ(nfs->Value("local_lock"), "none");
  EXPECT_EQ(nfs->Value("vers"), "4.2");
  EXPECT_FALSE(nfs->Has("local"));
  EXPECT_FALSE(nfs->Value("relatime").has_value());
  std::optional<Mount> cifs = MountHolding(kMountInfo, "/mnt/old");
  ASSERT_TRUE(cifs.has_value());
  EXPECT_TRUE(cifs->Has("nobrl"));
  EXPECT_FALSE(cifs->Has("nolock"));  // the mount under it
}

TEST(FileSystemTest, ReadsThisMachinesTable) {
  TempDir dir;
  dir.Write("file", "x");
  std::optional<Mount> mount = MountOf((dir / "file").string());
  ASSERT_TRUE(mount.has_value());
  std::string real = std::filesystem::canonical(dir / "file").string();
  EXPECT_TRUE(real.starts_with(mount->mount_point)) << real << " on " << mount->mount_point;
  EXPECT_FALSE(mount->type.empty());
  EXPECT_FALSE(MountOf((dir / "missing").string()).has_value());
}

TEST(FileSystemTest, TellsDirectIoFromTheClientsCommandLine) {
  TempDir proc;
  auto process = [&](const char* pid, std::string_view args) {
    std::string cmdline(args);
    for (char& c : cmdline)
      if (c == ' ') c = '\0';
    proc.Write(std::string(pid) + "/cmdline", cmdline + '\0');
  };
  process("100", "glusterfs -N --volfile-server=s --direct-io-mode=enable /srv/a");
  process("101",
          "/usr/sbin/glusterfs --process-name fuse --volfile-server=s --volfile-id=v /srv/b");
  process("102", "/usr/sbin/glusterfs --direct-io-mode=disable /srv/c");
  process("103", "glusterfs --direct-io-mode /srv/d");
  process("104", "/usr/sbin/glusterfsd -s s --volfile-id v --direct-io-mode=enable /srv/e");
  process("self", "glusterfs --direct-io-mode=enable /srv/e");
  process("105", "");  // a kernel thread
  struct Case {
    const char* mount_point;
    std::optional<bool> direct;
  };
  const Case cases[] = {
      {"/srv/a", true},         {"/srv/b", false},        {"/srv/c", false},
      {"/srv/d", true},         {"/srv/e", std::nullopt},  // no client of it
      {"/srv/f", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mount_point);
    EXPECT_EQ(GlusterDirectIo(c.mount_point, proc.path()), c.direct);
  }
  EXPECT_EQ(GlusterDirectIo("/srv/a", (proc / "none").string()), std::nullopt);
}

TEST(FileSystemTest, TellsQuickReadFromTheClientsGraph) {
  TempDir mounts;
  auto client = [&](const char* mount_point, std::string_view graph) {
    mounts.Write(std::string(mount_point) + "/.meta/graphs/active/volfile", graph);
  };
  client("with",
         "volume v-open-behind\n    type performance/open-behind\n    subvolumes v-dht\n"
         "end-volume\n\nvolume v-quick-read\n    type performance/quick-read\n"
         "    subvolumes v-open-behind\nend-volume\n");
  client("without",
         "volume v-open-behind\n    type performance/open-behind\n    subvolumes v-dht\n"
         "end-volume\n\nvolume v-md-cache\n    type performance/md-cache\n"
         "    subvolumes v-open-behind\nend-volume\n");
  // A volume named after the translator is not the translator.
  client("named", "volume performance/quick-read\n    type performance/md-cache\nend-volume\n");
  client("empty", "");
  struct Case {
    const char* mount_point;
    std::optional<bool> quick_read;
  };
  const Case cases[] = {
      {"with", true},          {"without", false},          {"named", false},
      {"empty", std::nullopt}, {"no-client", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mount_point);
    EXPECT_EQ(GlusterQuickRead((mounts / c.mount_point).string()), c.quick_read);
  }
}

}  // namespace
}  // namespace vella::host
