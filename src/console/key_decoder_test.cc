#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/fake_terminal.h"

namespace vella {
namespace {

using host::milliseconds;

std::string Ext(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }
const std::string kUnknown = Ext(kUnknownKeyScanCode);

// Bytes that arrive `after` the previous ones.
struct Chunk {
  int after;
  std::string bytes;
};

struct Decoded {
  std::string keys;
  int beeps = 0;
};

// Runs the decoder as the keyboard does: what has arrived is decoded at once
// and again whenever time passes; at the end the input stops for good.
Decoded DecodeTimeline(TerminalFamily family, const std::vector<Chunk>& chunks) {
  KeyDecoder decoder(family);
  std::string pending;
  milliseconds now{0}, since{0};
  Decoded out;
  auto drain = [&] {
    while (!pending.empty()) {
      DecodedKey key = decoder.Decode(pending, now - since);
      if (key.consumed == 0) return;
      EXPECT_LE(key.consumed, pending.size());
      pending.erase(0, key.consumed);
      out.keys += key.key;
      out.beeps += key.beep;
    }
  };
  for (const Chunk& chunk : chunks) {
    now += milliseconds(chunk.after);
    drain();
    if (pending.empty()) since = now;
    pending += chunk.bytes;
    drain();
  }
  now += kEscapeTimeout;
  drain();
  EXPECT_EQ(pending, "") << "left undecoded";
  return out;
}

struct Case {
  const char* name;
  TerminalFamily family;
  std::vector<Chunk> input;
  std::string keys;
  int beeps = 0;
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded got = DecodeTimeline(c.family, c.input);
    EXPECT_EQ(got.keys, c.keys);
    EXPECT_EQ(got.beeps, c.beeps);
  }
}

constexpr TerminalFamily kXterm = TerminalFamily::kXterm;
constexpr TerminalFamily kRxvt = TerminalFamily::kRxvt;
constexpr TerminalFamily kLinux = TerminalFamily::kLinux;

TEST(KeyDecoderTest, OrdinaryBytesLineEndsAndBackspace) {
  RunCases({
      {"printable text", kXterm, {{0, "aZ 9~"}}, "aZ 9~"},
      {"Tab and Ctrl+C stay control characters", kXterm, {{0, "\t\x03\x1a"}}, "\t\x03\x1a"},
      {"DEL is Backspace", kXterm, {{0, "\x7f"}}, "\b"},
      {"BS is Backspace", kXterm, {{0, "\x08"}}, "\b"},
      {"NUL is the PC's Ctrl+@", kXterm, {{0, std::string(1, '\0')}}, Ext(3)},
      {"CR", kXterm, {{0, "\r"}}, "\r"},
      {"LF", kXterm, {{0, "\n"}}, "\r"},
      {"CR LF is one Enter", kXterm, {{0, "a\r\nb"}}, "a\rb"},
      {"CR LF split across reads", kXterm, {{0, "a\r"}, {500, "\nb"}}, "a\rb"},
      {"CR CR", kXterm, {{0, "\r\r"}}, "\r\r"},
      {"LF LF", kXterm, {{0, "\n\n"}}, "\r\r"},
      {"LF CR", kXterm, {{0, "\n\r"}}, "\r\r"},
      {"CR LF LF", kXterm, {{0, "\r\n\n"}}, "\r\r"},
      {"an LF not right after the CR", kXterm, {{0, "\rx\n"}}, "\rx\r"},
  });
}

TEST(KeyDecoderTest, EscapeAltAndBrokenSequences) {
  RunCases({
      {"lone Escape at the end of input", kXterm, {{0, "\x1b"}}, "\x1b"},
      {"lone Escape, then a key after the timeout",
       kXterm,
       {{0, "\x1b"}, {60, "a"}},
       "\x1b"
       "a"},
      {"Escape then [A after the timeout is three keys",
       kXterm,
       {{0, "\x1b"}, {60, "[A"}},
       "\x1b[A"},
      {"a sequence split within the timeout", kXterm, {{0, "\x1b"}, {20, "[A"}}, Ext(72)},
      {"a sequence split after the introducer",
       kXterm,
       {{0, "\x1b["}, {20, "1;2"}, {20, "P"}},
       Ext(84)},
      {"two Escapes", kXterm, {{0, "\x1b\x1b"}}, "\x1b\x1b"},
      {"Escape before Ctrl+C keeps both", kXterm, {{0, "\x1b\x03"}}, "\x1b\x03"},
      {"Alt+a",
       kXterm,
       {{0,
         "\x1b"
         "a"}},
       Ext(30)},
      {"Alt+Shift+a",
       kXterm,
       {{0,
         "\x1b"
         "A"}},
       Ext(30)},
      {"Alt+z, Alt+m", kXterm, {{0, "\x1bz\x1bm"}}, Ext(44) + Ext(50)},
      {"Alt+1, Alt+0",
       kXterm,
       {{0,
         "\x1b"
         "1\x1b"
         "0"}},
       Ext(120) + Ext(129)},
      {"Alt+Backspace", kXterm, {{0, "\x1b\x7f"}}, Ext(14)},
      {"ESC [ alone is Alt+[", kXterm, {{0, "\x1b["}}, Ext(26)},
      {"ESC O alone is Alt+O", kXterm, {{0, "\x1bO"}}, Ext(24)},
      {"unknown numbered key", kXterm, {{0, "\x1b[99~x"}}, kUnknown + "x"},
      {"unknown final byte", kXterm, {{0, "\x1b[1;2Jx"}}, kUnknown + "x"},
      {"private parameters", kXterm, {{0, "\x1b[?1;2cx"}}, kUnknown + "x"},
      {"modifier out of range", kXterm, {{0, "\x1b[1;99A"}}, kUnknown},
      {"intermediate byte", kXterm, {{0, "\x1b[1 qx"}}, kUnknown + "x"},
      {"cut short by the end of input", kXterm, {{0, "\x1b[15;"}}, kUnknown},
      {"cut short by a control byte", kXterm, {{0, "\x1b[1;\r"}}, kUnknown + "\r"},
      {"cut short, then typing after the timeout",
       kXterm,
       {{0, "\x1b[2"}, {80, "ab"}},
       kUnknown + "ab"},
      {"a long run of parameters is one key",
       kXterm,
       {{0, "\x1b[" + std::string(300, '1') + "~z"}},
       kUnknown + "z"},
      {"bracketed paste markers",
       kXterm,
       {{0, "\x1b[200~hi\x1b[201~"}},
       kUnknown + "hi" + kUnknown},
      {"Linux form cut short", kLinux, {{0, "\x1b[["}}, kUnknown},
  });
}

TEST(KeyDecoderTest, XtermAndItsKin) {
  RunCases({
      {"arrows, CSI",
       kXterm,
       {{0, "\x1b[A\x1b[B\x1b[C\x1b[D"}},
       Ext(72) + Ext(80) + Ext(77) + Ext(75)},
      {"arrows, SS3",
       kXterm,
       {{0, "\x1bOA\x1bOB\x1bOC\x1bOD"}},
       Ext(72) + Ext(80) + Ext(77) + Ext(75)},
      {"Home", kXterm, {{0, "\x1b[H\x1bOH\x1b[1~\x1b[7~"}}, Ext(71) + Ext(71) + Ext(71) + Ext(71)},
      {"End", kXterm, {{0, "\x1b[F\x1bOF\x1b[4~\x1b[8~"}}, Ext(79) + Ext(79) + Ext(79) + Ext(79)},
      {"Insert Delete PgUp PgDn",
       kXterm,
       {{0, "\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}},
       Ext(82) + Ext(83) + Ext(73) + Ext(81)},
      {"F1-F4, SS3",
       kXterm,
       {{0, "\x1bOP\x1bOQ\x1bOR\x1bOS"}},
       Ext(59) + Ext(60) + Ext(61) + Ext(62)},
      {"F1-F4, CSI 11~-14~",
       kXterm,
       {{0, "\x1b[11~\x1b[12~\x1b[13~\x1b[14~"}},
       Ext(59) + Ext(60) + Ext(61) + Ext(62)},
      {"F5-F12",
       kXterm,
       {{0, "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"}},
       Ext(63) + Ext(64) + Ext(65) + Ext(66) + Ext(67) + Ext(68) + Ext(133) + Ext(134)},
      {"Shift-F1-F4, CSI 1;2",
       kXterm,
       {{0, "\x1b[1;2P\x1b[1;2Q\x1b[1;2R\x1b[1;2S"}},
       Ext(84) + Ext(85) + Ext(86) + Ext(87)},
      {"Shift-F1, SS3 1;2 and SS3 2", kXterm, {{0, "\x1bO1;2P\x1bO2P"}}, Ext(84) + Ext(84)},
      {"Shift-F5 to Shift-F12, CSI n;2~",
       kXterm,
       {{0,
         "\x1b[15;2~\x1b[17;2~\x1b[18;2~\x1b[19;2~\x1b[20;2~\x1b[21;2~\x1b[23;2~"
         "\x1b[24;2~"}},
       Ext(88) + Ext(89) + Ext(90) + Ext(91) + Ext(92) + Ext(93) + Ext(135) + Ext(136)},
      {"F13-F20 are Shift-F1 to Shift-F8",
       kXterm,
       {{0, "\x1b[25~\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[32~\x1b[33~\x1b[34~"}},
       Ext(84) + Ext(85) + Ext(86) + Ext(87) + Ext(88) + Ext(89) + Ext(90) + Ext(91)},
      {"Ctrl and Alt with F keys",
       kXterm,
       {{0, "\x1b[1;5P\x1b[1;3P\x1b[24;5~\x1b[24;3~"}},
       Ext(94) + Ext(104) + Ext(138) + Ext(140)},
      {"Ctrl and Alt with the cursor keys",
       kXterm,
       {{0, "\x1b[1;5D\x1b[1;5C\x1b[1;3A\x1b[3;5~"}},
       Ext(115) + Ext(116) + Ext(152) + Ext(147)},
      {"Shift with an arrow is the arrow", kXterm, {{0, "\x1b[1;2D"}}, Ext(75)},
      {"Meta counts as Alt", kXterm, {{0, "\x1b[1;9A"}}, Ext(152)},
      {"Shift-Tab", kXterm, {{0, "\x1b[Z"}}, Ext(15)},
      {"keypad in application mode", kXterm, {{0, "\x1bOp\x1bOy\x1bOk\x1bOM"}}, "09+\r"},
      {"Alt via ESC-prefixed sequence", kXterm, {{0, "\x1b\x1b[A"}}, Ext(152)},
      {"screen and tmux speak as xterm",
       host::ProfileOf({"TERM=screen-256color"}).family,
       {{0, "\x1b[1~\x1b[4~\x1b[23~"}},
       Ext(71) + Ext(79) + Ext(133)},
  });
}

TEST(KeyDecoderTest, RxvtAndTheLinuxConsole) {
  RunCases({
      {"rxvt arrows, editing keys and Shift-Tab as xterm's",
       kRxvt,
       {{0, "\x1b[A\x1bOD\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[Z"}},
       Ext(72) + Ext(75) + Ext(82) + Ext(83) + Ext(73) + Ext(81) + Ext(15)},
      {"Linux arrows, editing keys and Shift-Tab as xterm's",
       kLinux,
       {{0, "\x1b[B\x1bOC\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[Z"}},
       Ext(80) + Ext(77) + Ext(82) + Ext(83) + Ext(73) + Ext(81) + Ext(15)},
      {"Linux F6 to F10 as xterm's",
       kLinux,
       {{0, "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}},
       Ext(64) + Ext(65) + Ext(66) + Ext(67) + Ext(68)},
      {"Linux lone Escape and Alt", kLinux, {{0, "\x1b"}, {60, "\x1bx"}}, "\x1b" + Ext(45)},
      {"rxvt Home End", kRxvt, {{0, "\x1b[7~\x1b[8~"}}, Ext(71) + Ext(79)},
      {"rxvt F1-F4",
       kRxvt,
       {{0, "\x1b[11~\x1b[12~\x1b[13~\x1b[14~"}},
       Ext(59) + Ext(60) + Ext(61) + Ext(62)},
      {"rxvt 23~ 24~ are Shift-F1 Shift-F2", kRxvt, {{0, "\x1b[23~\x1b[24~"}}, Ext(84) + Ext(85)},
      {"rxvt 25~-34~ are Shift-F3 to Shift-F10",
       kRxvt,
       {{0, "\x1b[25~\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[32~\x1b[33~\x1b[34~"}},
       Ext(86) + Ext(87) + Ext(88) + Ext(89) + Ext(90) + Ext(91) + Ext(92) + Ext(93)},
      {"rxvt Shift-F11 Shift-F12", kRxvt, {{0, "\x1b[23$\x1b[24$"}}, Ext(135) + Ext(136)},
      {"rxvt Ctrl-F1, Ctrl-F11, Ctrl-Delete",
       kRxvt,
       {{0, "\x1b[11^\x1b[23^\x1b[3^"}},
       Ext(94) + Ext(137) + Ext(147)},
      {"rxvt Shift-Insert", kRxvt, {{0, "\x1b[2$"}}, Ext(82)},
      {"rxvt Shift-Up, Ctrl-Left", kRxvt, {{0, "\x1b[a\x1bOd"}}, Ext(72) + Ext(115)},
      {"rxvt Alt-Up", kRxvt, {{0, "\x1b\x1b[A"}}, Ext(152)},
      {"Linux F1-F5",
       kLinux,
       {{0, "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}},
       Ext(59) + Ext(60) + Ext(61) + Ext(62) + Ext(63)},
      {"Linux Home End", kLinux, {{0, "\x1b[1~\x1b[4~"}}, Ext(71) + Ext(79)},
      {"Linux F11 F12", kLinux, {{0, "\x1b[23~\x1b[24~"}}, Ext(133) + Ext(134)},
      {"Linux Shift-F1 to Shift-F8",
       kLinux,
       {{0, "\x1b[25~\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[32~\x1b[33~\x1b[34~"}},
       Ext(84) + Ext(85) + Ext(86) + Ext(87) + Ext(88) + Ext(89) + Ext(90) + Ext(91)},
  });
}

TEST(KeyDecoderTest, Utf8TextBecomesCodePage437) {
  RunCases({
      {"e acute and u umlaut", kXterm, {{0, "\xc3\xa9\xc3\xbc"}}, "\x82\x81"},
      {"box drawing and no-break space", kXterm, {{0, "\xe2\x95\x90\xc2\xa0"}}, "\xcd\xff"},
      {"house sign is 127, a character", kXterm, {{0, "\xe2\x8c\x82"}}, "\x7f"},
      {"split within the timeout", kXterm, {{0, "\xc3"}, {10, "\xa9"}}, "\x82"},
      {"euro sign is not in the page",
       kXterm,
       {{0,
         "a\xe2\x82\xac"
         "b"}},
       "ab",
       1},
      {"a control glyph typed is dropped", kXterm, {{0, "\xe2\x99\xa5"}}, "", 1},
      {"emoji", kXterm, {{0, "\xf0\x9f\x98\x80!"}}, "!", 1},
      {"Latin-1 byte is broken UTF-8",
       kXterm,
       {{0,
         "\xe9"
         "a"}},
       "a",
       1},
      {"stray continuation bytes, one beep",
       kXterm,
       {{0,
         "\xa9\xa9"
         "a"}},
       "a",
       1},
      {"overlong form",
       kXterm,
       {{0,
         "\xc0\xaf"
         "a"}},
       "a",
       1},
      {"surrogate",
       kXterm,
       {{0,
         "\xed\xa0\x80"
         "a"}},
       "a",
       2},
      {"truncated at the end of input", kXterm, {{0, "\xe2\x82"}}, "", 1},
  });
}

// What a terminal sends for é (code page 437 0x82) and for a character the
// page lacks, in each charset.
TEST(KeyDecoderTest, TypedCharactersInTheTerminalsCharset) {
  struct Case {
    Charset charset;
    std::string input;
    std::string keys;
    int beeps;
  };
  using enum Charset;
  const Case cases[] = {
      {kUtf8, "\xc3\xa9\xe2\x82\xac", "\x82", 1},    // é, €
      {kLatin1, "\xe9\xa4\xbd\x85", "\x82\xab", 2},  // é, ¤, ½, a C1 control
      {kLatin9, "\xe9\xa4\xbd", "\x82", 2},          // é, €, œ
      {kAscii, "e\xe9", "e", 1},
      {kCp437, "\x82\xfe", "\x82\xfe", 0},
      {kLatin1, "\xa7", "", 1},  // §: the page has it only among the control glyphs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    KeyDecoder decoder(kXterm, c.charset);
    std::string keys;
    int beeps = 0;
    for (std::string_view rest = c.input; !rest.empty();) {
      DecodedKey key = decoder.Decode(rest, milliseconds(0));
      ASSERT_GT(key.consumed, 0u);
      rest.remove_prefix(key.consumed);
      keys += key.key;
      beeps += key.beep;
    }
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(beeps, c.beeps);
  }
}

// On a terminal in raw mode Enter is CR and LF is Ctrl+J, a key of its own;
// other input ends its lines with LF, CR or CR LF.
TEST(KeyDecoderTest, LineFeedIsCtrlJOnARawTerminal) {
  for (bool raw : {true, false}) {
    SCOPED_TRACE(raw);
    KeyDecoder decoder(kXterm, Charset::kUtf8, raw);
    std::string keys;
    for (std::string_view rest = "a\nb\r\nc\r"; !rest.empty();) {
      DecodedKey key = decoder.Decode(rest, milliseconds(0));
      rest.remove_prefix(key.consumed);
      keys += key.key;
    }
    EXPECT_EQ(keys, raw ? "a\nb\r\nc\r" : "a\rb\rc\r");
  }
}

// Whatever arrives, a timed-out input always moves on and yields keys in
// DOS form only.
TEST(KeyDecoderTest, AnyBytesDecodeToKeysInDosForm) {
  std::string alphabet = "\x1b[O;~$^@1234ABPZad\r\n\x7f\x08 x\xc3\xa9\xe2\x82\xff";
  alphabet += '\0';
  std::mt19937 random(4);
  for (int round = 0; round < 3000; ++round) {
    std::string input;
    int length = static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) input += alphabet[random() % alphabet.size()];
    for (TerminalFamily family : {kXterm, kRxvt, kLinux}) {
      KeyDecoder decoder(family);
      std::string_view rest = input;
      while (!rest.empty()) {
        DecodedKey key = decoder.Decode(rest, kEscapeTimeout);
        ASSERT_GT(key.consumed, 0u) << testing::PrintToString(input);
        ASSERT_LE(key.consumed, rest.size());
        rest.remove_prefix(key.consumed);
        if (key.key.empty()) continue;
        if (key.key[0] == '\0') {
          ASSERT_EQ(key.key.size(), 2u);
          ASSERT_NE(key.key[1], '\0');
        } else {
          ASSERT_EQ(key.key.size(), 1u);
        }
      }
    }
  }
}

// CSI 23~ is F11 on xterm, the Linux console and GNU screen, Shift-F1 on
// rxvt. Every family is among the cases.
TEST(KeyDecoderTest, EachFamilysKeyForms) {
  const std::pair<const char*, std::string> cases[] = {
      {"xterm-256color", Ext(133)},
      {"rxvt-unicode", Ext(84)},
      {"linux", Ext(133)},
      {"screen-256color", Ext(133)},
  };
  std::set<TerminalFamily> families;
  for (const auto& [term, f11] : cases) {
    SCOPED_TRACE(term);
    TerminalFamily family = host::ProfileOf({std::string("TERM=") + term}).family;
    families.insert(family);
    EXPECT_EQ(DecodeTimeline(family, {{0, "\x1b[23~\x1b[A\x1b[[A"}}).keys, f11 + Ext(72) + Ext(59));
  }
  EXPECT_EQ(families.size(), host::kTerminalFamilyCount);
}

}  // namespace
}  // namespace vella
