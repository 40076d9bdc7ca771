// A fuzz target built without libFuzzer: runs it once on each file named, or on
// every file of each folder named, and says how many it ran. A finding aborts.
// "--choices N" puts N zero bytes before each file named after it: a target whose
// leading bytes are its choices then reads a plain file as it stands.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  std::vector<std::pair<std::filesystem::path, size_t>> files;  // and its zero bytes
  size_t choices = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--choices" && i + 1 < argc) {
      choices = std::stoul(argv[++i]);
    } else if (std::filesystem::is_directory(argv[i])) {
      std::vector<std::filesystem::path> in_folder;
      for (const auto& e : std::filesystem::recursive_directory_iterator(argv[i]))
        if (e.is_regular_file()) in_folder.push_back(e.path());
      std::sort(in_folder.begin(), in_folder.end());
      for (const auto& f : in_folder) files.emplace_back(f, choices);
    } else {
      files.emplace_back(argv[i], choices);
    }
  }
  for (const auto& [f, zeros] : files) {
    std::ifstream in(f, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", f.c_str());
      return 2;
    }
    std::vector<uint8_t> bytes(zeros, 0);
    bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), {});
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::printf("%zu inputs ran\n", files.size());
  return files.empty() ? 2 : 0;
}
