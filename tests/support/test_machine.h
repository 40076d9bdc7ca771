// A fresh machine on a fake host, made current for one test.
#pragma once

#include <vector>

#include "machine/api.h"
#include "tests/support/fake_host.h"

struct TestMachine {
  explicit TestMachine(pc::MachineConfig s = {}) : m(s), scope(m) {
    m.capture_output();
    m.attach_host(host);
  }
  // Input events the host hands over when they fall due.
  void set_script(std::vector<pc::ScriptEvent> events) {
    host.script = std::move(events);
    host.next = 0;
    m.attach_host(host);
  }
  pc::test::FakeHost host;
  pc::Machine m;
  pc::MachineScope scope;
};

// Sets a video mode through the BIOS, as a program does.
inline void set_video_mode(uint8_t mode) {
  pc::Regs r;
  r.ax = mode;
  pc::intr(0x10, r);
}

// Runs f and returns the exit code it ended the program with, or -1 if it returned.
template <class F>
int exit_code_of(F&& f) {
  try {
    f();
  } catch (const pc::ProgramExit& e) {
    return e.code;
  }
  return -1;
}
