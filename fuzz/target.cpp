/*
 * Readies the process for one input and turns a bad run into an abort. The machine and the scratch
 * folder are made at first use and kept across inputs. Judging reads the current machine's output
 * and clock, so it belongs after the run and before the next reset.
 */
#include "fuzz/target.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "machine/settings.h"

namespace fuzz {
namespace {

struct Scratch {
  Scratch() {
    const char* shm = "/dev/shm";
    const std::string base = std::filesystem::is_directory(shm)
                                 ? std::string(shm)
                                 : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/a000-fuzz-XXXXXX";
    // mkdtemp writes the folder's name over the X's in place, so the pattern then holds the path.
    if (!mkdtemp(pattern.data())) finding("cannot make a scratch folder in " + base);
    path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

struct Held {
  Held() : m(settings()), scope(m) { m.capture_output(); }
  static pc::Settings settings() {
    pc::Settings s;
    s.display = pc::DisplayKind::None;
    s.seed = 1;
    return s;
  }
  // Declared before the scope that refers to it, so it is built first and destroyed last.
  pc::Machine m;
  pc::MachineScope scope;
};

}  // namespace

pc::Machine& fresh_machine() {
  // A000_FUZZ_NEW_MACHINE builds a new machine for every input instead, to measure
  // what the reset saves.
  static const bool rebuild = std::getenv("A000_FUZZ_NEW_MACHINE") != nullptr;
  static std::unique_ptr<Held> held;
  if (!held || rebuild) {
    // The old machine and its scope go first; otherwise the new pair would be built while the old
    // still stood.
    held.reset();
    held = std::make_unique<Held>();
  } else {
    held->m.reset();
    held->m.capture_output();
  }
  return held->m;
}

void set_video_mode(uint8_t mode) {
  pc::Regs r;
  r.ax = pc::ax_of(pc::int10::kSetMode, mode);
  pc::intr(pc::vec::kVideo, r);
}

const std::string& scratch_dir() {
  static const Scratch scratch;
  return scratch.path;
}

std::string input_file(std::span<const uint8_t> bytes, const std::string& name) {
  const std::string path = scratch_dir() + "/" + name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) finding("cannot write " + path);
  // A write may take fewer bytes than asked, so each round goes on from what is done.
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) finding("cannot write " + path);
    done += size_t(n);
  }
  ::close(fd);
  return path;
}

void finding(const std::string& what) {
  std::fprintf(stderr, "FINDING: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

void judge(const guarded::Outcome& o, std::initializer_list<std::string_view> fatal_lines) {
  if (!o.fault.empty()) finding(o.fault);
  const pc::Machine& m = pc::machine();
  const std::string& said = m.output();
  // With no fatal lines given, none_of holds over the empty list, so any program end is a finding.
  if (o.ended && std::none_of(fatal_lines.begin(), fatal_lines.end(), [&](std::string_view line) {
        return said.find(line) != std::string::npos;
      }))
    finding("ended the program with \"" + said + "\"");
  if (m.clock.now_ns >= kVirtualTimeLimitNs)
    finding("took " + std::to_string(m.clock.now_ns) + " ns of virtual time");
}

}  // namespace fuzz
