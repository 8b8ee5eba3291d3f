// The failure's parts and the message made from them.
#include "host/failure.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"

namespace vella {
namespace {

Failure Caught(auto fail) {
  try {
    fail();
  } catch (const Failure& failure) {
    return failure;
  }
  ADD_FAILURE() << "no failure";
  return Failure(FailureKind::kOther, "");
}

TEST(FailureTest, CarriesItsOperationPathAndErrnoAndSaysThemInOneLine) {
  testing::TempDir dir;
  testing::ScopedChdir here(dir.path());
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string home = cwd;
  struct Case {
    const char* name;
    Failure failure;
    std::string operation, path, reason, message;
    int error;
  } cases[] = {
      {"an errno, an absolute path",
       Caught([] { FailAt("cannot open the record", "/srv/bbs/VELLA-M.dat", EACCES); }),
       "cannot open the record", "/srv/bbs/VELLA-M.dat", "Permission denied",
       "cannot open the record /srv/bbs/VELLA-M.dat: Permission denied", EACCES},
      {"a relative path made absolute",
       Caught([] { FailAt("cannot write the record", "./VELLA-M.dat", ENOSPC); }),
       "cannot write the record", home + "/VELLA-M.dat", "No space left on device",
       "cannot write the record " + home + "/VELLA-M.dat: No space left on device", ENOSPC},
      {"the working directory itself",
       Caught([] { FailAt("cannot open the directory of the record", ".", ENOENT); }),
       "cannot open the directory of the record", home, "No such file or directory",
       "cannot open the directory of the record " + home + ": No such file or directory", ENOENT},
      {"a reason of our own has no errno",
       Caught([] { FailAt("cannot use the record", "/srv/VELLA-M.dat", "not a regular file"); }),
       "cannot use the record", "/srv/VELLA-M.dat", "not a regular file",
       "cannot use the record /srv/VELLA-M.dat: not a regular file", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.failure.operation(), c.operation);
    EXPECT_EQ(c.failure.path(), c.path);
    EXPECT_EQ(c.failure.error(), c.error);
    EXPECT_EQ(c.failure.reason(), c.reason);
    EXPECT_EQ(c.failure.what(), c.message);
    EXPECT_EQ(c.failure.kind(), FailureKind::kOther);
  }
  Failure missing = Caught([] { FailAt("cannot open", "/x", ENOENT, FailureKind::kFileNotFound); });
  EXPECT_EQ(missing.kind(), FailureKind::kFileNotFound);
}

TEST(FailureTest, KeepsWhatIsWrongApartFromWhatMendsIt) {
  Failure advised(FailureKind::kFileNotFound, "no record in /srv; here", "make one; then run");
  EXPECT_EQ(advised.what(), std::string("no record in /srv; here; make one; then run"));
  EXPECT_EQ(advised.problem(), "no record in /srv; here");
  EXPECT_EQ(advised.advice(), "make one; then run");
  Failure words(FailureKind::kOther, "cannot read; at all");
  EXPECT_EQ(words.problem(), "cannot read; at all");
  EXPECT_EQ(words.advice(), "");
  Failure located = Caught([] { FailAt("cannot use", "/srv/x", "not a regular file"); });
  EXPECT_EQ(located.problem(), located.what());
  EXPECT_EQ(located.advice(), "");
}

}  // namespace
}  // namespace vella
