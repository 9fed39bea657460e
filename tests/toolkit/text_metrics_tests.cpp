// Text measurement behind the layout of bar buttons and alerts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/text_metrics.h"

namespace velmora {
namespace {

TEST(TextMetrics, WidthsFollowTheFaceAndTheSize) {
  const UIFont regular = UIFont::systemFontOfSize(10);
  const UIFont bold = UIFont::boldSystemFontOfSize(10);
  EXPECT_FLOAT_EQ(textWidth("", regular), 0);
  EXPECT_FLOAT_EQ(textWidth("ab", regular), 5.56f + 5.56f);
  EXPECT_FLOAT_EQ(textWidth("ab", bold), 5.56f + 6.11f);
  EXPECT_FLOAT_EQ(textWidth("ab", UIFont::systemFontOfSize(20)), 2 * textWidth("ab", regular));
  // A character outside ASCII counts once, as an average letter, whatever its byte count.
  EXPECT_FLOAT_EQ(textWidth("\xC3\xA9", regular), 5.56f);
}

TEST(TextMetrics, WrapsAtWordsLineFeedsAndOverlongWords) {
  const UIFont font = UIFont::systemFontOfSize(10);
  const float word = textWidth("aaaa", font);  // 22.24
  const float space = textWidth(" ", font);
  struct Case {
    std::string text;
    float width;
    int lines;
  };
  const std::vector<Case> cases = {
      {"", 100, 1},
      {"aaaa", 100, 1},
      {"aaaa aaaa", 2 * word + space, 1},         // exactly fits
      {"aaaa aaaa", 2 * word + space - 0.1f, 2},  // one word a line
      {"aaaa aaaa aaaa", 2 * word + space, 2},
      {"aaaa\naaaa", 100, 2},
      {"aaaa\n\naaaa", 100, 3},   // an empty paragraph is a line
      {"aaaaaaaaaaaa", word, 3},  // a word three lines long is broken
      {"aa aaaaaaaa", word, 3},   // ... and starts on a line of its own
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wrappedLineCount(c.text, font, c.width), c.lines)
        << "\"" << c.text << "\" in " << c.width;
  }
}

}  // namespace
}  // namespace velmora
