// Runs a built program as a user would, and keeps what it said.
//
// The program gets its arguments as they are (no shell), starts in `dir` when given,
// and sees none of the caller's A000_* settings: A000_DISPLAY=none, then `env`.
// Standard output and error are kept apart, or both in `out` with merge_err, in
// the order they were written.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"

namespace pc::test {

struct Outcome {
  int code = -1;  // the exit code, or 128 + the signal that ended the program
  std::string out, err;
};

struct RunOptions {
  std::string dir;
  std::map<std::string, std::string> env;
  bool merge_err = false;
};

inline std::string contents_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A program of the build by name ("framecut256"), or any program by its path.
inline std::string built_program(const std::string& name) {
  return std::string(A000_BIN_DIR) + "/" + name;
}

// Unsets every A000_* variable of this process's environment, whatever its value.
inline void clear_settings() {
  std::vector<std::string> names;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("A000_")) names.emplace_back(entry.substr(0, entry.find('=')));
  }
  for (const std::string& name : names) unsetenv(name.c_str());
}

inline Outcome run(const std::string& program, const std::vector<std::string>& args,
                   const RunOptions& options = {}) {
  const TempDir capture;
  const std::string out_path = capture.file("stdout"), err_path = capture.file("stderr");
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = options.merge_err ? out : open(err_path.c_str(), O_WRONLY | O_CREAT, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) _exit(126);
    clear_settings();
    setenv("A000_DISPLAY", "none", 1);
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = contents_of(out_path);
  if (!options.merge_err) r.err = contents_of(err_path);
  return r;
}

}  // namespace pc::test
