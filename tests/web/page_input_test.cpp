// The page's input lines as the machine's events, and DOM key events as keystrokes.
#include "web/page_input.h"

#include <gtest/gtest.h>

#include <optional>

namespace pc {
namespace {

struct KeyCase {
  const char* key;
  const char* code;
  std::optional<KeyStroke> stroke;
};

TEST(PageInput, DomKeysAreTheWindowsKeystrokes) {
  const KeyCase cases[] = {
      {"a", "KeyA", KeyStroke{'a', 0x1E}},
      {"A", "KeyA", KeyStroke{'A', 0x1E}},
      {"\xD1\x84", "KeyA", KeyStroke{0xE4, 0x1E}},  // a Russian layout's ф on the A key
      {"!", "Digit1", KeyStroke{'!', 0x02}},
      {"/", "Slash", KeyStroke{'/', 0x35}},
      {" ", "Space", KeyStroke{' ', 0x39}},
      {"1", "Numpad1", KeyStroke{'1', 0x4F}},  // Num Lock on: the keypad types digits
      {"End", "Numpad1", KeyStroke{0, 0x4F}},  // and off: it is the cursor keys
      {"Escape", "Escape", KeyStroke{27, 0x01}},
      {"Enter", "NumpadEnter", KeyStroke{13, 0x1C}},
      {"ArrowUp", "ArrowUp", KeyStroke{0, 0x48}},
      {"PageDown", "PageDown", KeyStroke{0, 0x51}},
      {"Delete", "Delete", KeyStroke{0, 0x53}},
      {"F1", "F1", KeyStroke{0, 0x3B}},
      {"F12", "F12", KeyStroke{0, 0x86}},
      {"\xC3\xA9", "KeyE", std::nullopt},  // é has no code page 866 form
      {"Shift", "ShiftLeft", std::nullopt},
      {"F13", "F13", std::nullopt},
      {"Fx", "", std::nullopt},
      {"\xD1", "KeyA", std::nullopt},  // a cut UTF-8 sequence
  };
  for (const KeyCase& c : cases) EXPECT_EQ(dom_key(c.key, c.code), c.stroke) << c.key;
}

TEST(PageInput, LinesBecomeEvents) {
  std::vector<InputEvent> events;
  for (const char* line : {"key\tArrowLeft\tArrowLeft", "mouse\t319\t-4", "button\t1\t1",
                           "button\t2\t0", "snap\tshot 1.png", "stop"})
    page_input(line, events);
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0].kind, InputEvent::Kind::Key);
  EXPECT_EQ(events[0].key, (KeyStroke{0, 0x4B}));
  EXPECT_EQ(events[1].kind, InputEvent::Kind::MouseMove);
  EXPECT_EQ(events[1].x, 319);
  EXPECT_EQ(events[1].y, -4);  // the machine clamps it to the mouse's range
  EXPECT_EQ(events[2].kind, InputEvent::Kind::Button);
  EXPECT_EQ(events[2].button, 1);
  EXPECT_TRUE(events[2].down);
  EXPECT_EQ(events[3].button, 2);
  EXPECT_FALSE(events[3].down);
  EXPECT_EQ(events[4].kind, InputEvent::Kind::Snapshot);
  EXPECT_EQ(events[4].path, "shot 1.png");
  EXPECT_EQ(events[5].kind, InputEvent::Kind::Interrupt);
}

TEST(PageInput, BadLinesGiveNothing) {
  std::vector<InputEvent> events;
  for (const char* line :
       {"", "key\tShift\tShiftLeft", "key\ta", "mouse\t1", "mouse\tx\t2", "mouse\t1\t2\t3",
        "button\t3\t1", "button\t-1\t1", "snap\t", "stop\t1", "wheel\t1\t1"})
    page_input(line, events);
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace pc
