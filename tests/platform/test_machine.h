// A fresh headless machine made current for one test.
#pragma once

#include "platform/api.h"

struct TestMachine {
  explicit TestMachine(pc::Settings s = {}) : m(s), scope(m) { m.capture_output(); }
  pc::Machine m;
  pc::MachineScope scope;
};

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
