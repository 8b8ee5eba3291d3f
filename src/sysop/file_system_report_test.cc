#include "sysop/file_system_report.h"

#include <gtest/gtest.h>

#include <string>

namespace vella::sysop {
namespace {

TEST(ReportTest, SaysWhatABoardOnSeveralMachinesNeedsOfItsFileSystem) {
  struct Case {
    const char* name;
    host::Mount mount;
    std::optional<bool> direct_io;
    bool locked;  // the record, else the display directory
    Level level;
    const char* says;
    std::optional<bool> quick_read = std::nullopt;  // GlusterFS's
  };
  const Case cases[] = {
      {"a local disk",
       {"ext4", "/dev/sda1", "/", {"rw"}},
       {},
       true,
       Level::kOk,
       "the record is on ext4 (/dev/sda1 on /), this machine's own: lines on other machines "
       "cannot share it"},
      {"NFSv4",
       {"nfs4", "nas:/bbs", "/srv", {"rw", "local_lock=none"}},
       {},
       true,
       Level::kOk,
       "NFSv4's locks hold across machines"},
      {"NFS mounted vers=4.2",
       {"nfs", "nas:/bbs", "/srv", {"vers=4.2"}},
       {},
       true,
       Level::kOk,
       "NFSv4's locks"},
      {"NFSv4 with local locks",
       {"nfs4", "nas:/bbs", "/srv", {"local_lock=posix"}},
       {},
       true,
       Level::kWarning,
       "its locks stay on this machine (local_lock=posix)"},
      {"NFSv3", {"nfs", "nas:/bbs", "/srv", {"vers=3"}}, {}, true, Level::kOk, "(lockd)"},
      {"NFSv3 without locks",
       {"nfs", "nas:/bbs", "/srv", {"vers=3", "nolock"}},
       {},
       true,
       Level::kWarning,
       "(nolock)"},
      {"the display directory without locks",
       {"nfs", "nas:/bbs", "/srv", {"nolock"}},
       {},
       false,
       Level::kOk,
       "the display directory is on nfs"},
      {"SMB without byte-range locks",
       {"cifs", "//nas/bbs", "/srv", {"nobrl"}},
       {},
       true,
       Level::kWarning,
       "(nobrl)"},
      {"GlusterFS with direct I/O and quick-read off",
       {"fuse.glusterfs", "gl:board", "/srv", {}},
       true,
       true,
       Level::kOk,
       "fuse.glusterfs (gl:board on /srv), with direct I/O, quick-read off: lines on other "
       "machines can share it",
       false},
      {"GlusterFS with its defaults",
       {"fuse.glusterfs", "gl:board", "/srv", {}},
       false,
       true,
       Level::kWarning,
       "without direct I/O, quick-read on: lines on other machines sharing it would each read "
       "their own cached copy, quick-read's, which no read of a run gets past, and calls would "
       "be lost; mount every client with -o direct-io-mode=enable, and set "
       "performance.quick-read off on the volume",
       true},
      {"GlusterFS with direct I/O and quick-read on",
       {"fuse.glusterfs", "gl:board", "/srv", {}},
       true,
       true,
       Level::kWarning,
       "with direct I/O, quick-read on: lines on other machines sharing it would each read "
       "their own cached copy, quick-read's, which no read of a run gets past, and calls would "
       "be lost; set performance.quick-read off on the volume",
       true},
      {"GlusterFS without direct I/O, quick-read off",
       {"fuse.glusterfs", "gl:board", "/srv", {}},
       false,
       true,
       Level::kWarning,
       "without direct I/O, quick-read off: lines on other machines sharing it would each read "
       "their own cached copy, and calls would be lost; mount every client with -o "
       "direct-io-mode=enable",
       false},
      {"GlusterFS under the display directory",
       {"fuse.glusterfs", "gl:board", "/srv", {}},
       true,
       false,
       Level::kWarning,
       "quick-read on: lines on other machines sharing it would each read their own cached "
       "copy, quick-read's, which no read of a run gets past; set performance.quick-read off",
       true},
      {"GlusterFS, its client out of view",
       {"fuse.glusterfs", "gl:board", "/srv", {}},
       {},
       true,
       Level::kWarning,
       "direct I/O not known, quick-read off (its client process is not in view here)",
       false},
      {"GlusterFS, its graph out of view",
       {"fuse.glusterfs", "gl:board", "/srv", {}},
       true,
       true,
       Level::kWarning,
       "quick-read not known (its graph under .meta is not in view here): lines on other "
       "machines sharing it would each read their own cached copy, and calls would be lost; "
       "set performance.quick-read off on the volume"},
      {"the kernel's CephFS",
       {"ceph", "mon:/", "/srv", {}},
       {},
       true,
       Level::kOk,
       "ceph (mon:/ on /srv): lines on other machines can share it (CephFS's locks hold across "
       "machines, and a run reads the record afresh under its lock); the lock of a machine that "
       "goes away is held until the metadata server evicts its client"},
      {"ceph-fuse",
       {"fuse.ceph-fuse", "ceph-fuse", "/srv", {}},
       {},
       true,
       Level::kOk,
       "fuse.ceph-fuse (ceph-fuse on /srv): lines on other machines can share it (CephFS's"},
      {"MooseFS",
       {"fuse", "mfs#10.0.0.1:9421", "/srv", {"rw", "allow_other"}},
       {},
       true,
       Level::kOk,
       "fuse (mfs#10.0.0.1:9421 on /srv), MooseFS: lines on other machines can share it "
       "(MooseFS's locks hold across machines, and a run reads the record afresh under its "
       "lock); the lock of a machine that goes away is held by the master for "
       "SESSION_SUSTAIN_TIME"},
      {"MooseFS under the display directory, which runs do not lock",
       {"fuse", "mfs#10.0.0.1:9421", "/srv", {}},
       {},
       false,
       Level::kOk,
       "under its lock)"},
      {"another FUSE file system",
       {"fuse.sshfs", "bbs@nas:", "/srv", {}},
       {},
       true,
       Level::kOk,
       "only if its locks hold across machines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Finding finding = FileSystemFinding(c.locked ? "the record" : "the display directory",
                                        {c.mount, c.direct_io, c.quick_read}, c.locked);
    std::string said = finding.what + "; " + finding.advice;
    EXPECT_EQ(finding.level, c.level) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace vella::sysop
