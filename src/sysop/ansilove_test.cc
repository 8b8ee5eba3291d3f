/*
 * Checks at compile time that the hand-written structures match the installed header, where there
 * is one, and at run time that a failed load explains itself. The layout checks matter because the
 * library is reached through dlsym, where neither compiler nor linker compares the two
 * declarations. The run-time test needs no libansilove.
 */
#include "sysop/ansilove.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "host/failure.h"

// Where the development package is installed, the declarations here must
// lay the library's structures out as its own header does.
#if __has_include(<ansilove.h>)
#include <ansilove.h>

// Compares the offset of one field. The sizeof checks beside it catch what offsets cannot show,
// such as a field added at the end that makes the structure larger.
#define VELLA_SAME_LAYOUT(ours, theirs, field) \
  static_assert(offsetof(ours, field) == offsetof(theirs, field))
static_assert(sizeof(vella::sysop::ansilove::Png) == sizeof(ansilove_png));
VELLA_SAME_LAYOUT(vella::sysop::ansilove::Png, ansilove_png, buffer);
VELLA_SAME_LAYOUT(vella::sysop::ansilove::Png, ansilove_png, length);
static_assert(sizeof(vella::sysop::ansilove::Context) == sizeof(ansilove_ctx));
VELLA_SAME_LAYOUT(vella::sysop::ansilove::Context, ansilove_ctx, buffer);
VELLA_SAME_LAYOUT(vella::sysop::ansilove::Context, ansilove_ctx, maplen);
VELLA_SAME_LAYOUT(vella::sysop::ansilove::Context, ansilove_ctx, length);
VELLA_SAME_LAYOUT(vella::sysop::ansilove::Context, ansilove_ctx, png);
VELLA_SAME_LAYOUT(vella::sysop::ansilove::Context, ansilove_ctx, error);
static_assert(sizeof(vella::sysop::ansilove::Options) == sizeof(ansilove_options));
VELLA_SAME_LAYOUT(vella::sysop::ansilove::Options, ansilove_options, diz);
VELLA_SAME_LAYOUT(vella::sysop::ansilove::Options, ansilove_options, dos);
VELLA_SAME_LAYOUT(vella::sysop::ansilove::Options, ansilove_options, icecolors);
VELLA_SAME_LAYOUT(vella::sysop::ansilove::Options, ansilove_options, truecolor);
VELLA_SAME_LAYOUT(vella::sysop::ansilove::Options, ansilove_options, columns);
VELLA_SAME_LAYOUT(vella::sysop::ansilove::Options, ansilove_options, font);
VELLA_SAME_LAYOUT(vella::sysop::ansilove::Options, ansilove_options, bits);
VELLA_SAME_LAYOUT(vella::sysop::ansilove::Options, ansilove_options, mode);
VELLA_SAME_LAYOUT(vella::sysop::ansilove::Options, ansilove_options, scale_factor);
static_assert(vella::sysop::ansilove::kFontCp437 == ANSILOVE_FONT_CP437);
#undef VELLA_SAME_LAYOUT
#endif

namespace vella::sysop {
namespace {

TEST(AnsiloveTest, AMissingLibraryOrCallNamesWhatToInstall) {
  struct Case {
    const char* soname;
    const char* expected;  // in the description
  };
  // The second library loads, so the failure comes from the first name Load looks up, which is why
  // ansilove_init is the one expected.
  const Case cases[] = {
      {"libvellamorinth-absent.so.1",
       "--png needs libansilove (install the package libansilove1): "
       "libvellamorinth-absent.so.1: cannot open shared object file"},
      // A library that loads but is not libansilove.
      {"libc.so.6", "libc.so.6 has no ansilove_init, so --png cannot draw pictures"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.soname);
    try {
      Ansilove::Load(c.soname);
      // Reached only when Load returns; without it a load that succeeds would pass the test
      // unnoticed.
      ADD_FAILURE() << "loaded";
    } catch (const Failure& failure) {
      // Searched for within the description, so the words around it may differ.
      EXPECT_NE(std::string(failure.what()).find(c.expected), std::string::npos) << failure.what();
    }
  }
}

}  // namespace
}  // namespace vella::sysop
