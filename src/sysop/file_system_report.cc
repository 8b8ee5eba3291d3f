#include "sysop/file_system_report.h"

#include <algorithm>
#include <iterator>

#include "text/escape.h"

namespace vella::sysop {
namespace {

// File systems on this machine's own disks or in its memory.
constexpr std::string_view kLocalTypes[] = {
    "ext2", "ext3",     "ext4",    "xfs",     "btrfs", "f2fs",    "jfs",     "reiserfs",
    "zfs",  "bcachefs", "nilfs2",  "tmpfs",   "ramfs", "overlay", "vfat",    "exfat",
    "ntfs", "ntfs3",    "fuseblk", "hfsplus", "udf",   "iso9660", "squashfs"};

// File systems that other machines share, whose locks hold across them and
// whose data a run reads afresh under its lock (it drops this machine's
// cached pages of the record first), with what frees the lock of a machine
// that goes away while holding it.
struct SharedKind {
  std::string_view name;
  bool (*is)(const host::Mount& mount);
  bool type_names_it;  // else the description adds the name
  std::string_view dead_machine;
};
constexpr SharedKind kSharedKinds[] = {
    {"CephFS",
     [](const host::Mount& mount) {
       return mount.type == "ceph" || mount.type == "fuse.ceph-fuse";
     },
     true,
     "the lock of a machine that goes away is held until the metadata server evicts its client, "
     "after about 300 s (mds_session_autoclose)"},
    // mfsmount's mounts are plain FUSE; their source names the master.
    {"MooseFS",
     [](const host::Mount& mount) {
       return mount.type.starts_with("fuse") && mount.source.starts_with("mfs#");
     },
     false,
     "the lock of a machine that goes away is held by the master for SESSION_SUSTAIN_TIME "
     "(mfsmaster.cfg; a day by default)"},
};

const SharedKind* SharedKindOf(const host::Mount& mount) {
  for (const SharedKind& kind : kSharedKinds)
    if (kind.is(mount)) return &kind;
  return nullptr;
}

}  // namespace

std::optional<FileSystemHere> FileSystemOf(const std::string& path) {
  std::optional<host::Mount> mount = host::MountOf(path);
  if (!mount) return std::nullopt;
  FileSystemHere here{*std::move(mount), std::nullopt, std::nullopt};
  if (here.mount.type == "fuse.glusterfs") {
    here.direct_io = host::GlusterDirectIo(here.mount.mount_point);
    here.quick_read = host::GlusterQuickRead(here.mount.mount_point);
  }
  return here;
}

std::string Described(const FileSystemHere& here) {
  const host::Mount& mount = here.mount;
  std::string text = VisibleHost(mount.type) + " (" + VisibleHost(mount.source) + " on " +
                     VisibleHost(mount.mount_point) + ")";
  if (mount.type == "fuse.glusterfs") {
    text += !here.direct_io   ? ", direct I/O not known"
            : *here.direct_io ? ", with direct I/O"
                              : ", without direct I/O";
    text += !here.quick_read   ? ", quick-read not known"
            : *here.quick_read ? ", quick-read on"
                               : ", quick-read off";
  }
  // Where the type does not name it.
  if (const SharedKind* kind = SharedKindOf(mount); kind && !kind->type_names_it)
    text += ", " + std::string(kind->name);
  return text;
}

Finding FileSystemFinding(std::string_view what, const FileSystemHere& here, bool locked) {
  const host::Mount& mount = here.mount;
  std::string on = std::string(what) + " is on " + Described(here);
  const std::string& type = mount.type;
  if (locked) {
    std::optional<std::string> local_lock = mount.Value("local_lock");
    std::string option = local_lock && (*local_lock == "posix" || *local_lock == "all")
                             ? "local_lock=" + *local_lock
                         : mount.Has("nolock") ? "nolock"
                         : mount.Has("nobrl")  ? "nobrl"
                                               : "";
    if (!option.empty())
      return Warning(on + ": its locks stay on this machine (" + option +
                         "), so lines on other machines sharing it would lose calls",
                     "mount it without " + option);
  }
  if (std::find(std::begin(kLocalTypes), std::end(kLocalTypes), type) != std::end(kLocalTypes))
    return Ok(on + ", this machine's own: lines on other machines cannot share it");
  if (type == "fuse.glusterfs") {
    if (here.direct_io == true && here.quick_read == false)
      return Ok(on + ": lines on other machines can share it");
    // Quick-read answers a read from the copy it took at the file's lookup,
    // O_DIRECT's too: the run's own fresh read does not get past it.
    std::string unknown = !here.direct_io && !here.quick_read
                              ? " (neither its client process nor its graph is in view here)"
                          : !here.direct_io  ? " (its client process is not in view here)"
                          : !here.quick_read ? " (its graph under .meta is not in view here)"
                                             : "";
    std::string advice;
    if (here.direct_io != true) advice = "mount every client with -o direct-io-mode=enable";
    if (here.quick_read != false)
      advice += (advice.empty() ? "" : ", and ") +
                std::string("set performance.quick-read off on the volume");
    return Warning(
        on + unknown +
            ": lines on other machines sharing it would each read their own cached "
            "copy" +
            (here.quick_read == true ? ", quick-read's, which no read of a run gets past" : "") +
            (locked ? ", and calls would be lost" : ""),
        advice);
  }
  if (type == "nfs4" || (type == "nfs" && mount.Value("vers").value_or("").starts_with("4")))
    return Ok(on +
              ": lines on other machines can share it (NFSv4's locks hold across machines, "
              "and taking one reads the file afresh)");
  if (type == "nfs")
    return Ok(
        on + ": lines on other machines can share it" +
        (locked ? " while the server runs the lock manager (lockd) that NFSv3's locks need" : ""));
  if (const SharedKind* kind = SharedKindOf(mount))
    return Ok(on + ": lines on other machines can share it (" + std::string(kind->name) +
              "'s locks hold across machines, and a run reads the record afresh under its lock)" +
              (locked ? "; " + std::string(kind->dead_machine) : ""));
  if (type == "cifs" || type == "smb3")
    return Ok(on + ": lines on other machines can share it (the server holds its locks)");
  return Ok(on +
            ": lines on other machines can share it only if its locks hold across machines "
            "and what is read under one is what the last holder wrote");
}

}  // namespace vella::sysop
