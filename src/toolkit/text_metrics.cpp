/*
 * Estimates how wide text draws and how many lines it takes, using only two tables of advance
 * widths and the font's size and boldness. Widths and line counts rest on the same per-character
 * lookup, so the two agree for a given font. For wrapping, the text is cut at line feeds and each
 * paragraph goes through a greedy word wrapper whose counts are summed. No state is kept between
 * calls.
 */
#include "toolkit/text_metrics.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace velmora {

namespace {

// Advance widths in thousandths of an em of the characters from space to '~', as a
// Helvetica-metric face draws them.
constexpr std::array<uint16_t, 95> kRegularWidths = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333,  278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
    611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611, 722, 667, 944, 667,
    667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500,
    222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500, 334, 260, 334, 584};
constexpr std::array<uint16_t, 95> kBoldWidths = {
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722, 722, 667,
    611, 778, 722, 278, 556, 722, 611, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,
    667, 611, 333, 278, 333, 584, 556, 333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556,
    278, 889, 611, 611, 611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};
constexpr uint16_t kAverageWidth = 556;
// Rounding of summed widths must not push a word that fits onto the next line.
constexpr CGFloat kTolerance = 0.01f;

// Scales the table entry by the point size: a regular 'A' (667) at 12 points is 8.004 wide. The
// range check must come before the lookup, because c - 32 is a valid index only for codes 32 to
// 126.
CGFloat characterWidth(unsigned char c, const UIFont& font) {
  const auto& widths = font.isBold() ? kBoldWidths : kRegularWidths;
  const uint16_t thousandths = c >= 32 && c < 127 ? widths[c - 32] : kAverageWidth;
  return thousandths * font.pointSize() / 1000;
}

bool isContinuationByte(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

CGFloat widthOf(std::string_view text, const UIFont& font) {
  CGFloat width = 0;
  for (unsigned char c : text) {
    // Skipping UTF-8 continuation bytes makes a multi-byte character count once, on its lead byte,
    // at the average width.
    if (c != '\n' && !isContinuationByte(c)) width += characterWidth(c, font);
  }
  return width;
}

int paragraphLineCount(std::string_view paragraph, const UIFont& font, CGFloat width) {
  const CGFloat space = characterWidth(' ', font);
  int lines = 1;
  CGFloat used = 0;
  size_t start = 0;
  // The test is <= so that an empty paragraph still gets one pass; start = end + 1 then ends the
  // loop.
  while (start <= paragraph.size()) {
    size_t end = paragraph.find(' ', start);
    if (end == std::string_view::npos) end = paragraph.size();
    CGFloat word = widthOf(paragraph.substr(start, end - start), font);
    // The first word on a line never wraps here, which avoids an empty line above a word that is
    // too wide.
    if (used > 0 && used + space + word > width + kTolerance) {
      ++lines;
      used = 0;
    } else if (used > 0) {
      used += space;
    }
    // A word longer than the line is broken wherever it reaches the edge.
    while (word > width + kTolerance && width > 0) {
      // A word of 250 on a line of 100 adds two lines and leaves 50, which the next word may
      // follow. The width > 0 test keeps this loop finite.
      word -= width;
      ++lines;
    }
    used += word;
    start = end + 1;
  }
  return lines;
}

}  // namespace

CGFloat textWidth(const std::string& text, const UIFont& font) {
  return widthOf(text, font);
}

int wrappedLineCount(const std::string& text, const UIFont& font, CGFloat width) {
  int lines = 0;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    const std::string_view paragraph =
        std::string_view(text).substr(start, end == std::string::npos ? end : end - start);
    // An empty paragraph counts as one line, so "a\n" gives 2 and empty text gives 1.
    lines += paragraphLineCount(paragraph, font, width);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace velmora
