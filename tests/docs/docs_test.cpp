// The docs against the tree they describe: the guide's listings are the example files
// byte for byte, its links lead to files that exist, and the table of the programs'
// Russian texts holds every code page 866 text of the sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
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
  const std::regex marker("<!-- listing: (.+) -->");
  std::set<std::string> listed;
  for (size_t i = 0; i < guide.size(); ++i) {
    std::smatch m;
    if (!std::regex_match(guide[i], m, marker)) continue;
    const std::string path = m[1];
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
    const std::regex link(R"(\]\(([^)#:]+)(#[^)]*)?\))");
    size_t links = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), link);
         it != std::sregex_iterator(); ++it, ++links) {
      const fs::path target = (kSource / doc).parent_path() / (*it)[1].str();
      EXPECT_TRUE(fs::exists(target)) << doc << " links to " << (*it)[1] << ", which is not there";
    }
    EXPECT_GT(links, 0u) << doc;
  }
}

// The text of every pc::cp866<"..."> outside comments, as the table shows it: the
// escapes of line ends dropped, the blanks at either end trimmed.
std::set<std::string> cp866_texts_of_the_sources() {
  std::set<std::string> texts;
  const std::regex literal(R"re(cp866<"((?:[^"\\]|\\.)*)">)re");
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
      for (auto m = std::sregex_iterator(line.begin(), line.end(), literal);
           m != std::sregex_iterator(); ++m) {
        if (comment != std::string::npos && size_t(m->position()) > comment) continue;
        std::string text = std::regex_replace((*m)[1].str(), std::regex(R"(\\[nr])"), "");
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
