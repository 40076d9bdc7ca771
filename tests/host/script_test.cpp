#include "host/script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/script_player.h"
#include "tests/support/run.h"
#include "tests/support/temp_dir.h"

namespace pc {
namespace {

using Kind = InputEvent::Kind;

ScriptEvent only_event(const std::string& line) {
  std::vector<ScriptEvent> events = parse_script(line, "s.txt");
  if (events.size() != 1) throw std::runtime_error("expected one event from: " + line);
  return events[0];
}

TEST(KeyFromName, CharactersCodesAndNames) {
  struct Case {
    const char* name;
    std::optional<KeyStroke> key;
  };
  const Case cases[] = {
      {"a", KeyStroke{'a', 0x1E}},
      {"A", KeyStroke{'A', 0x1E}},
      {"5", KeyStroke{'5', 0x06}},  // one digit is the character, not a code
      {"!", KeyStroke{'!', 0x02}},
      {"65", KeyStroke{65, 0x1E}},
      {"13", KeyStroke{13, 0x1C}},
      {"007", KeyStroke{7, 0}},
      {"255", KeyStroke{255, 0}},
      {"Space", KeyStroke{32, 0x39}},
      {"Enter", KeyStroke{13, 0x1C}},
      {"Backspace", KeyStroke{8, 0x0E}},
      {"Tab", KeyStroke{9, 0x0F}},
      {"Up", KeyStroke{0, 0x48}},
      {"Down", KeyStroke{0, 0x50}},
      {"Left", KeyStroke{0, 0x4B}},
      {"Right", KeyStroke{0, 0x4D}},
      {"Home", KeyStroke{0, 0x47}},
      {"End", KeyStroke{0, 0x4F}},
      {"PgUp", KeyStroke{0, 0x49}},
      {"Ins", KeyStroke{0, 0x52}},
      {"Del", KeyStroke{0, 0x53}},
      {"F5", KeyStroke{0, 0x3F}},
      {"\xD0\x96", KeyStroke{0x86, 0}},  // Cyrillic capital Zhe
      {"\xD1\x91", KeyStroke{0xF1, 0}},  // Cyrillic small io
      {"256", std::nullopt},
      {"ab", std::nullopt},
      {"\xE2\x82\xAC", std::nullopt},  // the euro sign: not in code page 866
      {"\xD0", std::nullopt},          // a cut UTF-8 sequence
      {"\xC0\x80", std::nullopt},      // an overlong NUL
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(key_from_name(c.name), c.key) << c.name;
}

TEST(ParseScript, Times) {
  struct Case {
    const char* time;
    uint64_t ns;
  };
  const Case cases[] = {
      {"0", 0},
      {"2.5", 2'500'000'000},
      {"2.5s", 2'500'000'000},
      {"300ms", 300'000'000},
      {"1.5ms", 1'500'000},
      {"0.000000001", 1},
      {"0.0000000019", 1},  // below a nanosecond is dropped
      {"9999999999", 9'999'999'999'000'000'000u},
  };
  for (const Case& c : cases)
    EXPECT_EQ(only_event(std::string(c.time) + " key a").time_ns, c.ns) << c.time;
}

TEST(ParseScript, EachKindOfEvent) {
  ScriptEvent e = only_event("1 key Escape");
  EXPECT_EQ(e.event.kind, Kind::Key);
  EXPECT_EQ(e.event.key, (KeyStroke{27, 0x01}));

  e = only_event("1 mouse 0 349");
  EXPECT_EQ(e.event.kind, Kind::MouseMove);
  EXPECT_EQ(e.event.x, 0);
  EXPECT_EQ(e.event.y, 349);

  e = only_event("1 button 1 down");
  EXPECT_EQ(e.event.kind, Kind::Button);
  EXPECT_EQ(e.event.button, 1);
  EXPECT_TRUE(e.event.down);
  e = only_event("1 button 2 up");
  EXPECT_EQ(e.event.button, 2);
  EXPECT_FALSE(e.event.down);

  e = only_event("1 snap  my shot#1.png  # the marks");
  EXPECT_EQ(e.event.kind, Kind::Snapshot);
  EXPECT_EQ(e.event.path, "my shot#1.png");
}

TEST(ParseScript, LinesCommentsAndOrder) {
  const std::string text =
      "\xEF\xBB\xBF# a script\r\n"
      "\r\n"
      "  0.5\tkey  x   # typed\r\n"
      "0.5 key y\n"
      "#2 key z\n"
      "1 key Enter";
  std::vector<ScriptEvent> events = parse_script(text, "s.txt");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].line, 3);
  EXPECT_EQ(events[0].event.key.ascii, 'x');
  EXPECT_EQ(events[1].line, 4);  // the same time again is fine: file order holds
  EXPECT_EQ(events[1].event.key.ascii, 'y');
  EXPECT_EQ(events[2].line, 6);
  EXPECT_EQ(events[2].time_ns, 1'000'000'000u);
  EXPECT_TRUE(parse_script("", "s.txt").empty());
}

TEST(ParseScript, BadLinesNameFileLineAndFault) {
  struct Case {
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {"1 jump", "unknown event \"jump\" (key, mouse, button, snap, expect or digest)"},
      {"1 Key a", "unknown event \"Key\" (key, mouse, button, snap, expect or digest)"},
      {"1", "missing event after the time (key, mouse, button, snap, expect or digest)"},
      {"key a", "bad time \"key\" (seconds such as 2.5, 2.5s or 300ms)"},
      {"-1 key a", "bad time \"-1\" (seconds such as 2.5, 2.5s or 300ms)"},
      {"1.5.2 key a", "bad time \"1.5.2\" (seconds such as 2.5, 2.5s or 300ms)"},
      {".5 key a", "bad time \".5\" (seconds such as 2.5, 2.5s or 300ms)"},
      {"5. key a", "bad time \"5.\" (seconds such as 2.5, 2.5s or 300ms)"},
      {"2m key a", "bad time \"2m\" (seconds such as 2.5, 2.5s or 300ms)"},
      {"1e3 key a", "bad time \"1e3\" (seconds such as 2.5, 2.5s or 300ms)"},
      {"ms key a", "bad time \"ms\" (seconds such as 2.5, 2.5s or 300ms)"},
      {"99999999999 key a", "bad time \"99999999999\" (seconds such as 2.5, 2.5s or 300ms)"},
      {"1 key", "key: missing key"},
      {"1 key # a comment", "key: missing key"},
      {"1 key a b", "key: unexpected \"b\""},
      {"1 key Esc",
       "key: unknown key \"Esc\" (a character, a code 0 to 255, or a name such as Escape, "
       "Enter, Up, F1)"},
      {"1 key 300",
       "key: unknown key \"300\" (a character, a code 0 to 255, or a name such as Escape, "
       "Enter, Up, F1)"},
      {"1 key \xE2\x82\xAC", "key: \"\xE2\x82\xAC\" has no code page 866 form"},
      {"1 mouse", "mouse: missing x"},
      {"1 mouse 10", "mouse: missing y"},
      {"1 mouse -1 10", "mouse: bad x \"-1\" (a pixel 0 to 32767)"},
      {"1 mouse 10 -5", "mouse: bad y \"-5\" (a pixel 0 to 32767)"},
      {"1 mouse 10 1.5", "mouse: bad y \"1.5\" (a pixel 0 to 32767)"},
      {"1 mouse 32768 0", "mouse: bad x \"32768\" (a pixel 0 to 32767)"},
      {"1 mouse 1 2 3", "mouse: unexpected \"3\""},
      {"1 button", "button: missing button number"},
      {"1 button 3 down", "button: bad button \"3\" (0 left, 1 right, 2 middle)"},
      {"1 button left down", "button: bad button \"left\" (0 left, 1 right, 2 middle)"},
      {"1 button 0", "button: missing down or up"},
      {"1 button 0 pressed", "button: \"pressed\" is not down or up"},
      {"1 button 0 up now", "button: unexpected \"now\""},
      {"1 snap", "snap: missing file name"},
      {"1 snap   # nothing", "snap: missing file name"},
      {"1 snap shot.gif", "snap: \"shot.gif\" does not end in .png (a snapshot is a PNG)"},
      {"1 expect", "expect: missing digest"},
      {"1 expect 5e0c", "expect: \"5e0c\" is not a digest (64 hex digits)"},
      {"1 expect 5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0",
       "expect: \"5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0\" is not a "
       "digest (64 hex digits)"},
      {"1 expect 5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0g",
       "expect: \"5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0g\" is not a "
       "digest (64 hex digits)"},
      {"1 expect 5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c 1",
       "expect: unexpected \"1\""},
      {"1 digest now", "digest: unexpected \"now\""},
      {"1 key 256:1",
       "key: unknown key \"256:1\" (a character, a code 0 to 255, or a name such as "
       "Escape, Enter, Up, F1)"},
  };
  for (const Case& c : cases) {
    // A good first line shows that the number is the bad line's own.
    const std::string text = std::string("0 key a\n") + c.line + "\n2 key b\n";
    try {
      parse_script(text, "run/s.txt");
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const ScriptError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("run/s.txt:2: ") + c.error) << c.line;
    }
  }
}

// What a recording writes reads back as what it recorded: every key, and times to
// the nanosecond.
TEST(ParseScript, RecordedKeysAndTimesReadBack) {
  for (int ascii = 0; ascii < 256; ++ascii)
    for (int scan : {0, 1, 0x1C, 0x1E, 0x48, 0xFF}) {
      const KeyStroke key{uint8_t(ascii), uint8_t(scan)};
      EXPECT_EQ(key_from_name(key_name(key)), key) << key_name(key);
    }
  EXPECT_EQ(key_name(KeyStroke{'a', 0x1E}), "a");
  EXPECT_EQ(key_name(KeyStroke{27, 1}), "Escape");
  EXPECT_EQ(key_name(KeyStroke{'a', 0x10}), "97:16");  // 'a' typed on another layout's key
  EXPECT_EQ(key_name(KeyStroke{'#', 4}), "35:4");
  for (uint64_t ns : {0ull, 3'000'000'000ull, 12'340'000'000ull, 12'340'000'123ull, 1ull})
    EXPECT_EQ(parse_script(script_time(ns) + " digest\n", "s.txt").at(0).time_ns, ns);
  EXPECT_EQ(script_time(12'340'000'000), "12.34");
  EXPECT_EQ(script_time(1), "0.000000001");
}

TEST(ParseScript, ChecksAreEventsOfTheirOwnKind) {
  const auto events = parse_script(
      "1 expect 5E0C5E0C5E0C5E0C5E0C5E0C5E0C5E0C5E0C5E0C5E0C5E0C5E0C5E0C5E0C5E0C\n2 digest\n"
      "3 snap a.png\n",
      "s.txt");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, ScriptEvent::Kind::Expect);
  EXPECT_EQ(events[0].digest,  // kept in lower case
            "5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c5e0c");
  EXPECT_EQ(events[1].kind, ScriptEvent::Kind::Digest);
  EXPECT_EQ(events[2].kind, ScriptEvent::Kind::Input);
  EXPECT_EQ(events[2].event.kind, InputEvent::Kind::Snapshot);
  EXPECT_EQ(events[2].event.path, "a.png");
}

TEST(ScriptHeader, ReadsProgramVersionAndSettings) {
  const ScriptHeader h = parse_script_header(
      "# a000 input script\n# program: egademo\n# version: v1-2-gabc\n# A000_SEED=7\n"
      "# a comment\n# A000_SPEED=486\n1 key a\n# A000_HEAP=not read: after the first event\n",
      "s.txt");
  EXPECT_TRUE(h.recorded);
  EXPECT_EQ(h.program, "egademo");
  EXPECT_EQ(h.version, "v1-2-gabc");
  EXPECT_EQ(h.version_line, 3);
  ASSERT_EQ(h.settings.size(), 2u);
  EXPECT_EQ(h.settings[0].name, "A000_SEED");
  EXPECT_EQ(h.settings[0].value, "7");
  EXPECT_EQ(h.settings[1].line, 6);
  EXPECT_FALSE(parse_script_header("# program: egademo\n1 key a\n", "s.txt").recorded);

  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"# a000 input script\n# version: 1\n",
       "s.txt:1: header: no \"# program:\" line (a "
       "recorded script names its program and version)"},
      {"# a000 input script\n# program: egademo\n",
       "s.txt:1: header: no \"# version:\" line (a "
       "recorded script names its program and version)"},
      {"# a000 input script\n# program: egademo\n# version: 1\n# A000_DISPLAY=none\n",
       "s.txt:4: header: A000_DISPLAY is not a setting a script carries (A000_SPEED, A000_SEED, "
       "A000_HEAP, A000_TICKS, A000_MOUSE, A000_ADAPTER)"},
      {"# a000 input script\n# program: egademo\n# A000_SEED\n",
       "s.txt:3: header: \"A000_SEED\" has no value"},
  };
  for (const Case& c : cases) {
    try {
      parse_script_header(c.text, "s.txt");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ScriptError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

TEST(ParseScript, TimeGoingBackIsAnError) {
  try {
    parse_script("1 key a\n2s key b\n\n# later\n1500ms key c\n", "s.txt");
    FAIL() << "accepted a time going back";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "s.txt:5: time \"1500ms\" goes back (the event before is at \"2s\")");
  }
}

TEST(LoadScript, ReadsFileAndNamesItInErrors) {
  test::TempDir dir;
  const std::string path = dir.file("run.script");
  std::ofstream(path) << "0.1 key Enter\n0.2 mouse 5 6\n";
  std::vector<ScriptEvent> events = load_script(path);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].event.kind, Kind::MouseMove);

  std::ofstream(path) << "0.1 key Enter\n0.2 wiggle\n";
  EXPECT_THROW(
      {
        try {
          load_script(path);
        } catch (const ScriptError& e) {
          EXPECT_EQ(
              std::string(e.what()),
              path + ":2: unknown event \"wiggle\" (key, mouse, button, snap, expect or digest)");
          throw;
        }
      },
      ScriptError);
}

TEST(LoadScript, UnreadableFile) {
  test::TempDir dir;
  const std::string missing = dir.file("none.script");
  try {
    load_script(missing);
    FAIL() << "read a missing file";
  } catch (const ScriptError& e) {
    EXPECT_EQ(std::string(e.what()), missing + ": cannot read: No such file or directory");
  }
  try {
    load_script(dir.file(""));
    FAIL() << "read a directory";
  } catch (const ScriptError& e) {
    EXPECT_EQ(std::string(e.what()), dir.file("") + ": cannot read: Is a directory");
  }
}

// A player of `text` whose lines are kept in `said`.
ScriptPlayer player_of(const std::string& text, std::vector<std::string>& said) {
  return ScriptPlayer(parse_script(text, "s.txt"), "A000_SCRIPT=s.txt",
                      [&said](const std::string& line) { said.push_back(line); });
}

TEST(ScriptPlayer, AMousePositionOffTheScreenGoesToItsEdgeWithALine) {
  struct Case {
    ScreenSize screen;
    int x, y, to_x, to_y;
    const char* said;  // nullptr: nothing
  };
  const Case cases[] = {
      {{320, 200}, 319, 199, 319, 199, nullptr},
      {{320, 200}, 0, 0, 0, 0, nullptr},
      {{320, 200},
       400,
       100,
       319,
       100,
       "A000_SCRIPT=s.txt:2: mouse 400 100 is outside the 320\u00D7200 screen; moved to 319 100"},
      {{320, 200},
       5,
       200,
       5,
       199,
       "A000_SCRIPT=s.txt:2: mouse 5 200 is outside the 320\u00D7200 screen; moved to 5 199"},
      {{640, 350}, 400, 100, 400, 100, nullptr},
      {{640, 350},
       32767,
       32767,
       639,
       349,
       "A000_SCRIPT=s.txt:2: mouse 32767 32767 is outside the 640\u00D7350 screen; moved to 639 "
       "349"},
  };
  for (const Case& c : cases) {
    const std::string line = std::to_string(c.x) + " " + std::to_string(c.y);
    SCOPED_TRACE(line);
    std::vector<std::string> said;
    ScriptPlayer player = player_of("# moves\n1 mouse " + line + "\n", said);
    std::vector<InputEvent> out;
    player.take_due(1'000'000'000, c.screen, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].x, c.to_x);
    EXPECT_EQ(out[0].y, c.to_y);
    EXPECT_EQ(said, c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
  }
}

TEST(ScriptPlayer, TheEndListsTheEventsTheRunNeverReachedInOneLine) {
  struct Case {
    std::string script;
    uint64_t ended_ns;
    std::vector<std::string> said;
  };
  const std::string digest(64, 'a');
  const Case cases[] = {
      {"1 key a\n12 key b\n", 12'400'000'000, {}},
      {"1 key a\n\n20 snap p20.png\n25 key b\n",
       12'400'000'000,
       {"A000_SCRIPT=s.txt: 2 events after the run ended at 12.40 s were not used: line 3 (snap "
        "p20.png), line 4 (key b)"}},
      {"1 key a\n  13  key  Escape  # late\n",
       12'004'000'000,
       {"A000_SCRIPT=s.txt: 1 event after the run ended at 12.00 s was not used: line 2 (key  "
        "Escape)"}},
      // Checks are named as they are written; those not reached are told apart.
      {"1 key a\n20 expect " + digest + "\n21 digest\n",
       12'400'000'000,
       {"A000_SCRIPT=s.txt: 2 events after the run ended at 12.40 s were not used: line 2 "
        "(expect " +
            digest + "), line 3 (digest)",
        "A000_SCRIPT=s.txt: replayed: 0 of 1 checkpoints reached, all agree"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::vector<std::string> said;
    ScriptPlayer player = player_of(c.script, said);
    std::vector<InputEvent> out;
    player.take_due(c.ended_ns, {320, 200}, out);
    player.end(c.ended_ns);
    player.end(c.ended_ns);  // said once only
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(player.next_ns(), UINT64_MAX);
  }
}

// A program's run, with the player's lines where a user sees them and its exit code
// as it was: the test screen shows mode 13h for ten retraces and ends with code 0.
TEST(ScriptPlayer, TellsTheUserOnStandardErrorAndLeavesTheExitCode) {
  test::TempDir dir;
  std::ofstream(dir.file("s.txt"))
      << "0.05 mouse 400 100\n20 snap p20.png\n# later\n21 key Escape\n";
  const test::Outcome r = test::run(test::built_program("a000_testscreen"), {"10"},
                                    {.dir = dir.path(), .env = {{"A000_SCRIPT", "s.txt"}}});
  EXPECT_EQ(r.code, 0);
  EXPECT_THAT(r.err, testing::MatchesRegex(
                         "A000_SCRIPT=s.txt:1: mouse 400 100 is outside the 320\u00D7200 screen; "
                         "moved to 319 100\n"
                         "A000_SCRIPT=s.txt: 2 events after the run ended at 0\\.[0-9][0-9] s were "
                         "not used: line 2 \\(snap p20.png\\), line 4 \\(key Escape\\)\n"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("p20.png")));
}

}  // namespace
}  // namespace pc
