// The docs against the tree they describe: the guide's listings are the example files
// byte for byte, its links lead to files that exist, and the table of the programs'
// Russian texts holds every code page 866 text of the sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = A000_SOURCE_DIR;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A listing is a line `<!-- listing: PATH -->` and the fenced block right after it.
TEST(Guide, EveryListingIsItsFileAsItStands) {
  const std::vector<std::string> guide = lines_of(pc::test::contents_of(kSource / "docs/guide.md"));
  const std::string open = "<!-- listing: ", close = " -->";
  std::set<std::string> listed;
  for (size_t i = 0; i < guide.size(); ++i) {
    const std::string& line = guide[i];
    if (line.rfind(open, 0) != 0 || line.size() < open.size() + close.size() ||
        line.compare(line.size() - close.size(), close.size(), close) != 0)
      continue;
    const std::string path = line.substr(open.size(), line.size() - open.size() - close.size());
    listed.insert(path);
    ASSERT_LT(i + 1, guide.size()) << path;
    ASSERT_EQ(guide[i + 1].rfind("```", 0), 0u) << "no code block after the listing of " << path;
    std::string block;
    size_t j = i + 2;
    for (; j < guide.size() && guide[j] != "```"; ++j) block += guide[j] + "\n";
    ASSERT_LT(j, guide.size()) << "the listing of " << path << " is not closed";
    ASSERT_TRUE(fs::exists(kSource / path)) << path;
    EXPECT_EQ(block, pc::test::contents_of(kSource / path))
        << "docs/guide.md's listing of " << path << " is not the file";
  }
  // The guide's program of each package, and the build lines that compile it.
  for (const char* path : {"examples/vgatour/vgatour.cpp", "examples/vgatour/CMakeLists.txt",
                           "examples/egatour/egatour.cpp", "examples/egatour/CMakeLists.txt"})
    EXPECT_TRUE(listed.count(path)) << "docs/guide.md does not list " << path;
}

// Relative links, the headers of the function lists among them.
TEST(Guide, EveryLinkLeadsToAFile) {
  for (const char* doc : {"docs/guide.md", "docs/messages.md"}) {
    const std::string text = pc::test::contents_of(kSource / doc);
    size_t links = 0;
    for (size_t at = text.find("]("); at != std::string::npos; at = text.find("](", at + 2)) {
      const size_t end = text.find(')', at);
      if (end == std::string::npos) break;
      std::string target = text.substr(at + 2, end - at - 2);
      target = target.substr(0, target.find('#'));
      if (target.empty() || target.find(':') != std::string::npos) continue;  // in-page, a URL
      ++links;
      EXPECT_TRUE(fs::exists((kSource / doc).parent_path() / target))
          << doc << " links to " << target << ", which is not there";
    }
    EXPECT_GT(links, 0u) << doc;
  }
}

// The text of every pc::cp866<"..."> outside comments, as the table shows it: the
// escapes of line ends dropped, the blanks at either end trimmed.
std::set<std::string> cp866_texts_of_the_sources() {
  std::set<std::string> texts;
  const std::string open = "cp866<\"";
  const std::set<std::string> skipped = {"tests", "fuzz", "bench", "node_modules", "dist", ".git"};
  for (auto it = fs::recursive_directory_iterator(kSource);
       it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (skipped.count(name) || name.rfind("build", 0) == 0)) {
      it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    for (const std::string& line : lines_of(pc::test::contents_of(it->path()))) {
      const size_t comment = line.find("//");
      for (size_t at = line.find(open); at != std::string::npos && at < comment;
           at = line.find(open, at + 1)) {
        // The literal up to its closing quote; \n and \r escapes are dropped.
        std::string text;
        for (size_t i = at + open.size(); i < line.size() && line[i] != '"'; ++i) {
          if (line[i] == '\\' && i + 1 < line.size()) {
            ++i;
            if (line[i] != 'n' && line[i] != 'r') text += line[i];
          } else {
            text += line[i];
          }
        }
        text.erase(0, text.find_first_not_of(' '));
        text.erase(text.find_last_not_of(' ') + 1);
        texts.insert(text);
      }
    }
  }
  return texts;
}

TEST(Messages, TheTableHoldsEveryCp866TextOfThePrograms) {
  const std::set<std::string> texts = cp866_texts_of_the_sources();
  // The search finds a caption and a cutter's message with its line-end escapes.
  ASSERT_TRUE(texts.count("Пакет поддерживает 256 цветов."));
  ASSERT_TRUE(texts.count("Нет аргументов"));
  const std::string table = pc::test::contents_of(kSource / "docs/messages.md");
  for (const std::string& text : texts)
    EXPECT_NE(table.find("| `" + text + "` |"), std::string::npos)
        << "docs/messages.md has no row for \"" << text << "\"";
}

}  // namespace
