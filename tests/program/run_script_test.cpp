// A recorded script's header against the environment: its settings stand for those
// left unset, one set otherwise is used and said on standard error, a bad one names
// the script's line; and a recording's header reads back as the run's settings.
#include "program/run_script.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "host/script.h"
#include "program/version.h"
#include "tests/support/temp_dir.h"

namespace pc {
namespace {

std::map<std::string, std::string> g_env;

std::optional<std::string> fake_env(const char* name) {
  auto it = g_env.find(name);
  if (it == g_env.end()) return std::nullopt;
  return it->second;
}

std::string header(const std::string& settings) {
  return "# a000 input script\n# program: egademo\n# version: " + std::string(a000_version()) +
         "\n" + settings + "1 key a\n";
}

struct Loaded {
  Settings settings;
  std::string said;
};

Loaded load(const test::TempDir& dir, const std::string& text) {
  const std::string path = dir.file("run.txt");
  std::ofstream(path) << text;
  Loaded l;
  l.settings.script = path;
  testing::internal::CaptureStderr();
  try {
    load_run_script(l.settings, "egademo", fake_env);
  } catch (...) {
    l.said = testing::internal::GetCapturedStderr();
    throw;
  }
  l.said = testing::internal::GetCapturedStderr();
  return l;
}

TEST(RunScript, HeaderSettingsStandForThoseTheEnvironmentLeavesUnset) {
  const test::TempDir dir;
  g_env = {{"A000_SEED", "5"}, {"A000_SPEED", "max"}};
  const Loaded l = load(dir, header("# A000_SPEED=486\n# A000_SEED=1234\n# A000_HEAP=4096\n"
                                    "# A000_TICKS=77\n# A000_MOUSE=dead\n# A000_ADAPTER=ega\n"));
  EXPECT_EQ(std::string(l.settings.machine.profile.name), "486");  // max paces, the profile stays
  EXPECT_FALSE(l.settings.seed.has_value());  // set by the environment (read elsewhere)
  EXPECT_EQ(l.settings.machine.heap_bytes, 4096u);
  EXPECT_EQ(l.settings.ticks, 77u);
  EXPECT_EQ(l.settings.machine.mouse, MouseKind::Dead);
  EXPECT_EQ(l.settings.machine.adapter, AdapterKind::Ega);
  EXPECT_EQ(l.said, "A000_SCRIPT=" + dir.file("run.txt") +
                        ": A000_SEED=5 is set, the script was recorded with A000_SEED=1234\n");
  g_env.clear();
}

TEST(RunScript, RefusesAnotherProgramVersionOrABadSetting) {
  const test::TempDir dir;
  g_env.clear();
  const std::string at = "A000_SCRIPT=" + dir.file("run.txt");
  struct Case {
    std::string text, error;
  };
  const Case cases[] = {
      {"# a000 input script\n# program: vgademo\n# version: x\n",
       at + ":2: recorded with vgademo, not egademo"},
      {"# a000 input script\n# program: egademo\n# version: v0-old\n",
       at + ":3: recorded by a000 v0-old, this is a000 " + std::string(a000_version()) +
           " (record the run again with this version)"},
      {header("# A000_SEED=x\n"),
       at + ":4: A000_SEED=x: not a valid value; it takes a whole number"},
      {header("") + "2 expect 12\n", at + ":5: expect: \"12\" is not a digest (64 hex digits)"},
  };
  for (const Case& c : cases) {
    try {
      load(dir, c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

TEST(RunScript, ARecordingsHeaderReadsBackAsTheRunsSettings) {
  MachineConfig config;
  config.profile = *profile_by_name("pentium");
  config.seed = 4242;
  config.heap_bytes = 100000;
  config.ticks = 99;
  config.mouse = MouseKind::Iret;
  config.adapter = AdapterKind::Ega;
  const test::TempDir dir;
  g_env.clear();
  const Loaded l = load(dir, recorded_header("egademo", config) + "1 key a\n");
  EXPECT_EQ(std::string(l.settings.machine.profile.name), "pentium");
  EXPECT_EQ(l.settings.seed, 4242u);
  EXPECT_EQ(l.settings.machine.heap_bytes, 100000u);
  EXPECT_EQ(l.settings.ticks, 99u);
  EXPECT_EQ(l.settings.machine.mouse, MouseKind::Iret);
  EXPECT_EQ(l.settings.machine.adapter, AdapterKind::Ega);
  EXPECT_EQ(l.said, "");
}

}  // namespace
}  // namespace pc
