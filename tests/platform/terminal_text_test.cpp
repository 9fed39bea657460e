#include "platform/terminal_text.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct Case {
  std::string text;
  std::string shown;
};

TEST(TerminalText, QuotesEveryControlCharacterAndNothingElse) {
  const std::vector<Case> cases = {
      {"plain name", "plain name"},
      {"café ☕ 𝄞", "café ☕ 𝄞"},
      // Bytes that are not UTF-8 but no control either stay: they cannot command a terminal.
      {"caf\xe9", "caf\xe9"},
      {"two\nlines", "$'two\\nlines'"},
      {"tab\there", "$'tab\\there'"},
      {"esc\x1b[2J", "$'esc\\033[2J'"},
      {"bell\a", "$'bell\\007'"},
      {"del\x7f", "$'del\\177'"},
      {"csi\x9b"
       "2J",
       "$'csi\\2332J'"},
      {"u9b\xc2\x9b"
       "2J",
       "$'u9b\\302\\2332J'"},
      {"u85\xc2\x85", "$'u85\\302\\205'"},
      // U+00A0 follows C1 and is printable.
      {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},
      // A UTF-8 character whose later bytes fall in 0x80..0x9f is not C1.
      {"euro €", "euro €"},
      {"quote ' and \\ \n", "$'quote \\' and \\\\ \\n'"},
  };
  for (const Case& c : cases) EXPECT_EQ(terminalText(c.text), c.shown) << c.text;
}

// The quoting is the shell's: bash turns it back into the very bytes.
TEST(TerminalText, TheShellGivesBackTheBytes) {
  const std::string text = "a\n\x1b]0;title\a\x9b\xc2\x9b\x7f'\\ é\t";
  const std::string path = ::testing::TempDir() + "/terminal_text_bytes";
  std::ofstream(path + ".sh") << "printf %s " << terminalText(text) << " > " << path << "\n";
  ASSERT_EQ(std::system(("bash " + path + ".sh").c_str()), 0);
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), text);
}

}  // namespace
}  // namespace velmora
