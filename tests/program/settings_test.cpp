#include "program/settings.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <set>
#include <vector>

namespace {

using Env = std::map<std::string, std::string>;

pc::Settings parse(const Env& env) {
  return pc::parse_settings(
      [](const char* name, void* ctx) -> std::optional<std::string> {
        const auto& e = *static_cast<const Env*>(ctx);
        auto it = e.find(name);
        if (it == e.end()) return std::nullopt;
        return it->second;
      },
      const_cast<Env*>(&env));
}

TEST(Settings, DefaultsAndGoodValues) {
  const pc::Settings d = parse({});
  EXPECT_FALSE(d.display);
  EXPECT_STREQ(d.machine.profile.name, "386");
  EXPECT_EQ(d.machine.heap_bytes, pc::kDefaultHeapBytes);
  EXPECT_EQ(d.machine.mouse, pc::MouseKind::Driver);
  const pc::Settings s = parse({{"A000_DISPLAY", "none"},
                                {"A000_SPEED", "486"},
                                {"A000_HEAP", "0x1000"},
                                {"A000_TICKS", "5"},
                                {"A000_MOUSE", "iret"},
                                {"A000_ADAPTER", "ega"},
                                {"A000_CONSOLE", "cp866"},
                                {"A000_SEED", "7"}});
  EXPECT_EQ(*s.display, pc::DisplayKind::None);
  EXPECT_STREQ(s.machine.profile.name, "486");
  EXPECT_EQ(s.machine.heap_bytes, 4096u);
  EXPECT_EQ(*s.ticks, 5u);
  EXPECT_EQ(s.machine.mouse, pc::MouseKind::Iret);
  EXPECT_EQ(s.machine.adapter, pc::AdapterKind::Ega);
  EXPECT_EQ(s.machine.console, pc::ConsoleKind::Cp866);
  EXPECT_EQ(*s.seed, 7u);
  EXPECT_TRUE(parse({{"A000_SPEED", "max"}}).max_speed);
}

TEST(Settings, BadValuesAreRefusedWithTheVariableAndItsValues) {
  struct Case {
    const char *name, *value, *mentions;
  };
  for (Case c :
       {Case{"A000_DISPLAY", "sdl", "window or none"},
        Case{"A000_SPEED", "fast", "286, 386, 486, pentium or max"},
        Case{"A000_HEAP", "lots", "a size in bytes"},
        Case{"A000_HEAP", "9999999", "a size in bytes"}, Case{"A000_TICKS", "-1", "tick count"},
        Case{"A000_MOUSE", "yes", "driver, none, iret or dead"},
        Case{"A000_ADAPTER", "cga", "vga or ega"}, Case{"A000_CONSOLE", "latin1", "utf8 or cp866"},
        Case{"A000_SEED", "x1", "whole number"}, Case{"A000_RECORD", "run.png", "GIF file"}}) {
    try {
      parse({{c.name, c.value}});
      ADD_FAILURE() << c.name << "=" << c.value << " was accepted";
    } catch (const pc::SettingsError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(std::string(c.name) + "=" + c.value), std::string::npos) << what;
      EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
    }
  }
}

// Shells and CI set a variable empty to mean "not set".
TEST(Settings, AnEmptyVariableCountsAsUnset) {
  for (const char* name :
       {"A000_DISPLAY", "A000_SPEED", "A000_SCRIPT", "A000_RECORD", "A000_SEED", "A000_HEAP",
        "A000_TICKS", "A000_MOUSE", "A000_ADAPTER", "A000_CONSOLE"}) {
    SCOPED_TRACE(name);
    pc::Settings s;
    ASSERT_NO_THROW(s = parse({{name, ""}}));
    EXPECT_FALSE(s.display);
    EXPECT_STREQ(s.machine.profile.name, "386");
    EXPECT_FALSE(s.max_speed);
    EXPECT_EQ(s.script, "");
    EXPECT_EQ(s.record, "");
    EXPECT_FALSE(s.seed);
    EXPECT_EQ(s.machine.heap_bytes, pc::kDefaultHeapBytes);
    EXPECT_FALSE(s.ticks);
    EXPECT_EQ(s.machine.mouse, pc::MouseKind::Driver);
    EXPECT_EQ(s.machine.adapter, pc::AdapterKind::Vga);
    EXPECT_EQ(s.machine.console, pc::ConsoleKind::Utf8);
  }
}

}  // namespace

#include "tests/support/test_machine.h"

namespace {

// The machine's configuration takes the seed and the tick count that were set, and the
// wall clock's where none was: the seed always, the time of day only in a window.
TEST(Settings, MachineConfigFillsWhatIsUnsetFromTheWallClock) {
  const pc::Settings given =
      parse({{"A000_SEED", "0x100000007"}, {"A000_TICKS", "5"}, {"A000_HEAP", "4096"}});
  for (bool in_window : {false, true}) {
    const pc::MachineConfig c = pc::machine_config(given, in_window);
    EXPECT_EQ(c.seed, 7u);  // RandSeed's 32 bits
    EXPECT_EQ(c.ticks, 5u);
    EXPECT_EQ(c.heap_bytes, 4096u);
  }
  const uint32_t before = uint32_t(std::time(nullptr));
  const pc::MachineConfig headless = pc::machine_config(parse({}), false);
  const pc::MachineConfig window = pc::machine_config(parse({}), true);
  const uint32_t after = uint32_t(std::time(nullptr));
  EXPECT_EQ(headless.ticks, pc::kDefaultStartTicks);
  EXPECT_LT(window.ticks, pc::kTicksPerDay);
  for (uint32_t seed : {headless.seed, window.seed}) {
    EXPECT_GE(seed, before);
    EXPECT_LE(seed, after);
  }
}

TEST(Random, SeedMakesTheSequenceRepeatAndStaysInRange) {
  const pc::MachineConfig s = pc::machine_config(parse({{"A000_SEED", "42"}}), false);
  std::vector<uint16_t> first, second;
  for (auto* out : {&first, &second}) {
    TestMachine t(s);
    for (int i = 0; i < 100; ++i) out->push_back(pc::random(10));
  }
  EXPECT_EQ(first, second);
  for (uint16_t v : first) EXPECT_LT(v, 10);
  EXPECT_GT(std::set<uint16_t>(first.begin(), first.end()).size(), 5u);
}

}  // namespace
