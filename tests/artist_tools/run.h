// Runs one of the built programs with a shell command line and keeps what it said.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace artist_tools {

struct Outcome {
  int code = -1;
  std::string out, err;
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A file name of the running test's own: CTest runs the tests side by side.
inline std::string scratch(const std::string& name) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string own = std::string(test->test_suite_name()) + "." + test->name() + "_" + name;
  for (char& c : own)
    if (c == '/') c = '_';
  return testing::TempDir() + own;
}

// `args` is appended to the program's path as it stands (quote it there if needed).
inline Outcome run(const std::string& program, const std::string& args) {
  const std::string out = scratch("stdout.txt"), err = scratch("stderr.txt");
  const std::string command =
      std::string(A000_BIN_DIR) + "/" + program + " " + args + " >" + out + " 2>" + err;
  const int status = std::system(command.c_str());
  Outcome r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

// One line, naming the fault: the form every message of the tools takes.
inline bool one_line(const std::string& text) {
  return !text.empty() && text.find('\n') == text.size() - 1;
}

}  // namespace artist_tools
