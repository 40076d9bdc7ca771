// Runs one of the built programs with a shell command line and keeps what it said.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run.h"

namespace artist_tools {

using pc::test::Outcome;

// A file name of the running test's own: CTest runs the tests side by side.
inline std::string scratch(const std::string& name) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string own = std::string(test->test_suite_name()) + "." + test->name() + "_" + name;
  for (char& c : own)
    if (c == '/') c = '_';
  return testing::TempDir() + own;
}

// `args` is appended to the program's path as a shell would split it (quote it there
// if needed).
inline Outcome run(const std::string& program, const std::string& args) {
  return pc::test::run("/bin/sh",
                       {"-c", "exec '" + pc::test::built_program(program) + "' " + args});
}

// One line, naming the fault: the form every message of the tools takes.
inline bool one_line(const std::string& text) {
  return !text.empty() && text.find('\n') == text.size() - 1;
}

}  // namespace artist_tools
