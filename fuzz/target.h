// The frame of every fuzz target: the input's leading bytes as the target's choices,
// one machine for the whole process that is reset before each input, the input as a
// file the reader opens by name, and what makes a run a finding.
//
// A target is one file that defines LLVMFuzzerTestOneInput; built with libFuzzer it
// is a fuzzer, built without it a program that runs the files it is given (replay.cpp).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/guards.h"
#include "machine/api.h"

namespace fuzz {

// Virtual time a reader may take over one input: many times what the largest sound
// file takes, so that a reader that spins on a damaged one runs far past it.
inline constexpr uint64_t kVirtualTimeLimitNs = 1'000'000'000;

// The bytes of one input; choices are taken from the front, the rest is the file.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data, size) {}
  uint8_t take() {
    if (data_.empty()) return 0;
    const uint8_t b = data_.front();
    data_ = data_.subspan(1);
    return b;
  }
  std::span<const uint8_t> rest() const { return data_; }
  // Two choice bytes as a little-endian word.
  uint16_t take_word() {
    const uint8_t lo = take();
    return uint16_t(lo | take() << 8);
  }

 private:
  std::span<const uint8_t> data_;
};

// The process's one machine, reset and current: headless, output captured, default
// settings.
pc::Machine& fresh_machine();

// Video memory of the 16-colour mode with every plane byte different from its
// neighbours, so that a stray or a missing write shows; 65536 words, plane p in byte p.
const std::vector<uint32_t>& planes_pattern();

// Sets a video mode through the BIOS, as a program does.
void set_video_mode(uint8_t mode);

// Writes the bytes to a file of this name in the process's own scratch folder (on a
// memory file system where there is one); gives its path.
std::string input_file(std::span<const uint8_t> bytes, const std::string& name);
const std::string& scratch_dir();

// Prints what went wrong and aborts, so that libFuzzer keeps the input.
[[noreturn]] void finding(const std::string& what);

// The verdict on a modelled reader's run: no fault, a program end only with one of
// the reader's fatal lines, and virtual time under the limit.
void judge(const guarded::Outcome& o, std::initializer_list<std::string_view> fatal_lines = {});

}  // namespace fuzz
