#include "host/dos_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "host/entry_lookup.h"
#include "host/failure.h"
#include "support/temp_dir.h"

namespace vella::host {
namespace {

using testing::ScopedBoardSettings;
using testing::TempDir;

class DosPathTest : public ::testing::Test {
 protected:
  DosPathTest() {
    disk.Write("wc30/disp/hello1.bbs", "x");
    disk.MakeDirectory("DATA");
    disk.MakeDirectory("Data");
    disk.MakeDirectory("data");
    disk.MakeDirectory("my disp");
    disk.MakeDirectory("z@");
    disk.MakeDirectory("z[");
  }

  TempDir disk;
  ScopedBoardSettings drives{{"VELLAMORINTH_DRIVE_C=" + disk.path(), "VELLAMORINTH_DRIVE_E="}};
};

TEST_F(DosPathTest, MapsDrivesSeparatorsAndLetterCase) {
  std::string root = disk.path();
  std::string dos_root = root;
  std::replace(dos_root.begin(), dos_root.end(), '/', '\\');
  struct Case {
    std::string name;
    std::string path;
  };
  const Case cases[] = {
      {"C:\\WC30\\DISP\\HELLO1.BBS", root + "/wc30/disp/hello1.bbs"},
      {"c:/wc30/Disp/Hello1.bbs", root + "/wc30/disp/hello1.bbs"},
      {"C:\\wc30/DISP\\hello1.BBS", root + "/wc30/disp/hello1.bbs"},
      // Not there yet: the typed name in the resolved directory.
      {"C:\\WC30\\DISP\\NEW.BBS", root + "/wc30/disp/NEW.BBS"},
      {"C:\\NODIR\\X.BBS", root + "/NODIR/X.BBS"},
      // An exact match wins; otherwise the first in byte order.
      {"C:\\DATA", root + "/DATA"},
      {"C:\\Data", root + "/Data"},
      {"C:\\data", root + "/data"},
      {"C:\\dAtA", root + "/DATA"},
      {"C:\\MY DISP\\HELLO1.BBS", root + "/my disp/HELLO1.BBS"},
      // Only a to z have a case: z does, its neighbours and those of a do not.
      {"C:\\Z@", root + "/z@"},
      {"C:\\z`", root + "/z`"},
      {"C:\\z{", root + "/z{"},
      {"C:WC30", root + "/wc30"},
      {"C:", root},
      {"C:\\", root},
      {"C:\\\\WC30\\\\DISP\\", root + "/wc30/disp"},
      {"C:\\WC30\\..\\WC30\\.\\DISP\\HELLO1.BBS", root + "/wc30/disp/hello1.bbs"},
      // No drive: absolute from a separator, with either separator.
      {root + "/WC30/DISP/HELLO1.BBS", root + "/wc30/disp/hello1.bbs"},
      {dos_root + "\\WC30\\DISP\\HELLO1.BBS", root + "/wc30/disp/hello1.bbs"},
      // A wildcard is an ordinary character: it matches only itself.
      {"C:\\WC30\\DISP\\*.BBS", root + "/wc30/disp/*.BBS"},
      {"C:\\WC30\\DISP\\HELLO?.BBS", root + "/wc30/disp/HELLO?.BBS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HostPath(c.name), c.path);
  }
}

TEST_F(DosPathTest, NamesWithoutADriveAreRelativeToTheWorkingDirectory) {
  std::string saved(4096, '\0');
  ASSERT_NE(getcwd(saved.data(), saved.size()), nullptr);
  ASSERT_EQ(chdir(disk.path().c_str()), 0);
  EXPECT_EQ(HostPath("WC30\\DISP\\HELLO1.BBS"), "wc30/disp/hello1.bbs");
  EXPECT_EQ(HostPath("wc30/disp/NEW.BBS"), "wc30/disp/NEW.BBS");
  EXPECT_EQ(HostPath("1:\\X"), "1:/X");  // only a letter makes a drive
  EXPECT_EQ(HostPath(""), ".");
  ASSERT_EQ(chdir(saved.c_str()), 0);
}

TEST_F(DosPathTest, FailsOnUnmappedDrivesEscapesAndNulBytes) {
  const std::string cases[] = {
      "D:\\X.BBS",  // no mapping
      "e:\\X.BBS",  // an empty mapping
      "C:\\..\\X.BBS",
      "C:\\WC30\\..\\..\\X.BBS",
      std::string("C:\\WC30\\DISP\\HELLO1.BBS\0X", 25),
      std::string("C:\\WC30\\DISP\\HELLO1\0.BBS", 24),
      std::string("\0", 1),
  };
  for (const std::string& name : cases) {
    SCOPED_TRACE(name);
    try {
      HostPath(name);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::kOther);
    }
  }
}

TEST_F(DosPathTest, FindEntryNeverCutsANameAtANul) {
  EXPECT_EQ(FindEntry(disk.path(), "Data"), "Data");
  EXPECT_EQ(FindEntry(disk.path(), std::string("Data\0x", 6)), std::nullopt);
  EXPECT_EQ(FindEntry(disk.path(), "nothing"), std::nullopt);
}

}  // namespace
}  // namespace vella::host
