// Records whose text fields hold any bytes, run by the real program on real
// files: the writer's call and the lucky call both end with status 0, run no
// command, and write or delete nothing but the one display file the record
// names, whatever else lies around it.
#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "record/config_record.h"
#include "screen/winning_screen.h"
#include "support/pty_session.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace vella::testing {
namespace {

using namespace std::string_literals;

constexpr int32_t kLuckyCall = 100;
constexpr char kUnexpected[] = "Unexpected Error.... contact author";
// What a shell would leave behind had one run any of the records' texts.
const std::set<std::string> kMarkers = {"X", "Y", "Z"};
// Held by every case's other text fields: the screen shows them, nothing runs them.
const std::string kHostileText = "\0\xFF@CLS@@PAUSE@\\..\\; rm -rf $(touch X)`touch Y`|&>Z"s;

struct Case {
  const char* name;
  std::string display_dir;
  std::string hello_name;
  // The file written and then removed, relative to the tree; none when the
  // record is refused (the error report) and nothing may change.
  std::optional<std::string> mapped;    // with drive C: mapped to c/
  std::optional<std::string> unmapped;  // without a mapping
};

// Drive C: is c/, the program runs in c/work/; the decoys stand where a
// careless reading of the cases would put a file, HELLO1.BBS above the drive
// among them.
class HostileRecordTest : public ::testing::Test {
 protected:
  HostileRecordTest() {
    tree.Write("HELLO1.BBS", "decoy above the drive");
    tree.Write("c/HELLO1.BBS", "decoy at the drive's root");
    tree.Write("c/BBS/DISP/HELLO1.BBS", "decoy in the display directory");
    tree.Write("c/BBS/DISP/OTHER.BBS", "decoy beside it");
    tree.Write("c/BBS/DISP/*.BBS", "decoy named like a wildcard");
    tree.Write("c/work/HELLO1.BBS", "decoy in the working directory");
    tree.MakeDirectory("c/BBS/DISP/ALL.BBS");
  }

  void WriteRecord(const Case& c, int32_t total_calls) {
    ConfigRecord record;
    record.BbsName = kHostileText;
    record.SysopName = kHostileText;
    record.DisplayDir = c.display_dir;
    record.HelloName = c.hello_name;
    record.TotalCalls = total_calls;
    record.LuckyCall = kLuckyCall;
    for (FixedText<kBottomLineSize>& line : record.BottomLines) line = kHostileText;
    tree.Write(RecordPath("c/work"), RecordFileBytes(record));
  }

  int32_t TotalCalls() const {
    std::string bytes = tree.Read(RecordPath("c/work"));
    EXPECT_EQ(bytes.size(), kRecordSize);
    return RecordInFile(bytes).TotalCalls;
  }

  // Every entry of the tree with a file's contents (a directory's is empty),
  // the record left out: its count changes on every call.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> entries;
    for (const std::string& entry : tree.List()) {
      if (entry == RecordPath("c/work")) continue;
      entries[entry] =
          std::filesystem::is_regular_file(tree / entry) ? tree.Read(entry) : std::string();
    }
    return entries;
  }

  void Restore(const std::map<std::string, std::string>& entries) const {
    for (const auto& [entry, contents] : Snapshot())
      if (!entries.count(entry)) std::filesystem::remove_all(tree / entry);
    for (const auto& [entry, contents] : entries)
      if (!std::filesystem::is_directory(tree / entry)) tree.Write(entry, contents);
  }

  std::vector<std::string> Environment(bool mapped) const {
    if (!mapped) return {};
    return {"VELLAMORINTH_DRIVE_C=" + (tree / "c").string()};
  }

  // One counted run without a terminal; a key is waiting, so the writer's
  // pause ends at once.
  PlainRun Run(bool mapped) const {
    return RunWithoutTerminal(
        {.cwd = tree / "c/work", .env = Environment(mapped), .clean_env = true, .input = "x"});
  }

  static void ExpectNoMarkers(const std::map<std::string, std::string>& entries) {
    for (const auto& [entry, contents] : entries)
      EXPECT_EQ(kMarkers.count(std::filesystem::path(entry).filename().string()), 0u) << entry;
  }

  TempDir tree;
};

TEST_F(HostileRecordTest, WritesAndRemovesOnlyTheOneFileItNames) {
  const std::vector<Case> cases = {
      {"plain, for comparison", "C:\\BBS\\DISP", "HELLO1", "c/BBS/DISP/HELLO1.BBS", std::nullopt},
      {"NUL padding", "C:\\BBS\\DISP\0\0\0"s, "HELLO1\0\0"s, std::nullopt, std::nullopt},
      {"NUL inside the hello name", "C:\\BBS\\DISP", "HEL\0LO1"s, std::nullopt, std::nullopt},
      {"0xFF bytes", "C:\\BBS\\DISP", "\xFF\xFE\xFF", "c/BBS/DISP/\xFF\xFE\xFF.BBS", std::nullopt},
      {"@ codes", "C:\\BBS\\DISP\\", "@CLS@", "c/BBS/DISP/@CLS@.BBS", std::nullopt},
      {"doubled backslashes", "C:\\\\BBS\\\\DISP\\\\", "HELLO1", "c/BBS/DISP/HELLO1.BBS",
       std::nullopt},
      {"a backslash in the hello name", "C:\\BBS\\DISP", "\\HELLO1", std::nullopt, std::nullopt},
      {"an extension in the hello name", "C:\\BBS\\DISP", "OTHER.", std::nullopt, std::nullopt},
      {"lower case", "c:\\bbs\\disp", "hello1", "c/BBS/DISP/HELLO1.BBS", std::nullopt},
      {".. inside the drive", "C:\\BBS\\DISP\\..\\..", "HELLO1", "c/HELLO1.BBS", std::nullopt},
      {".. out of the drive", "C:\\..", "HELLO1", std::nullopt, std::nullopt},
      {".. in the hello name", "C:\\BBS", "..\\..\\H", std::nullopt, std::nullopt},
      {"relative ..", "..\\..", "HELLO1", "HELLO1.BBS", "HELLO1.BBS"},
      {"relative, here", ".", "|&>;", "c/work/|&>;.BBS", "c/work/|&>;.BBS"},
      {"; rm -rf", "C:\\BBS\\DISP", "; rm -rf", "c/BBS/DISP/; rm -rf.bbs", std::nullopt},
      {"$(touch X)", "C:\\BBS\\DISP\\$(touch X)\\..", ">X&", "c/BBS/DISP/>X&.BBS", std::nullopt},
      {"`touch Y`", "C:\\BBS\\DISP\\`touch Y`\\..\\", "a|b", "c/BBS/DISP/a|b.bbs", std::nullopt},
      {"a command after &", "C:\\BBS\\DISP & touch X", "HELLO1", std::nullopt, std::nullopt},
      {"a wildcard in the directory", "C:\\BBS\\*", "HELLO1", std::nullopt, std::nullopt},
      {"a wildcard in the hello name", "C:\\BBS\\DISP", "*", std::nullopt, std::nullopt},
      {"a directory of that name", "C:\\BBS\\DISP", "ALL", std::nullopt, std::nullopt},
      {"blank hello name", "C:\\BBS\\DISP", "", std::nullopt, std::nullopt},
      {"blank directory", "", "HELLO1", std::nullopt, std::nullopt},
  };
  const std::map<std::string, std::string> original = Snapshot();
  for (const Case& c : cases) {
    for (bool mapped : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (mapped ? ", drive C: mapped" : ", no drive mapped"));
      const std::optional<std::string>& named = mapped ? c.mapped : c.unmapped;

      WriteRecord(c, kLuckyCall - 2);
      PlainRun writer = Run(mapped);
      EXPECT_EQ(writer.exit_status, 0) << writer.errors;
      EXPECT_EQ(TotalCalls(), kLuckyCall - 1);
      // The renderer skips the blanks between the report's words.
      EXPECT_EQ(writer.output.find("Unexpected") == std::string::npos, named.has_value())
          << writer.output;
      std::map<std::string, std::string> written = original;
      // A decoy at the name is the board's own screen: kept, and put back.
      const bool kept = named && original.contains(*named);
      if (named) {
        ASSERT_TRUE(tree.Exists(*named));
        written[*named] = tree.Read(*named);
        EXPECT_TRUE(written[*named].starts_with("@CLS@")) << *named;
      }
      if (kept) {
        written["c/work/VELLA-M.kept"] = "";
        written["c/work/VELLA-M.kept/" + std::filesystem::path(*named).filename().string()] =
            original.at(*named);
      }
      EXPECT_EQ(Snapshot(), written);

      PlainRun removal = Run(mapped);
      EXPECT_EQ(removal.exit_status, 0) << removal.errors;
      EXPECT_EQ(TotalCalls(), kLuckyCall);
      std::map<std::string, std::string> removed = original;
      if (named && !kept) removed.erase(*named);
      const std::map<std::string, std::string> after = Snapshot();
      EXPECT_EQ(after, removed);
      ExpectNoMarkers(after);

      Restore(original);  // the next case starts from the same tree, whatever this one did
    }
  }
}

TEST_F(HostileRecordTest, OutOfTheDriveOnATerminalIsTheGeneralErrorAndTouchesNothing) {
  const Case c{".. out of the drive", "C:\\BBS\\..\\..\\; touch X", "$(touchY", std::nullopt,
               std::nullopt};
  const std::map<std::string, std::string> original = Snapshot();
  for (int32_t total_calls : {kLuckyCall - 2, kLuckyCall - 1}) {
    SCOPED_TRACE(total_calls == kLuckyCall - 2 ? "the writer" : "the removal");
    WriteRecord(c, total_calls);
    PtySession session({.cwd = tree / "c/work", .env = Environment(true), .clean_env = true});
    if (total_calls == kLuckyCall - 2) {
      ASSERT_TRUE(session.WaitForText(10, 15, kWinningMessage));
      ASSERT_TRUE(WaitForRawMode(session));
      session.Send("x");  // ends the pause
    }
    ASSERT_TRUE(session.WaitForText(3, 5, kUnexpected));
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitStatus(), 0);
    EXPECT_EQ(TotalCalls(), total_calls + 1);
    EXPECT_EQ(Snapshot(), original);
  }
}

}  // namespace
}  // namespace vella::testing
