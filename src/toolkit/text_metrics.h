#pragma once

#include <string>

#include "toolkit/geometry.h"
#include "toolkit/ui_font.h"

namespace velmora {

// Text measurement for laying out composite controls (bar button widths, alert heights).
// Widths follow the advance widths of a Helvetica-metric face, which is what the front-end
// draws with; characters outside ASCII count as an average letter.

// The width of one line of `text`, ignoring line feeds.
CGFloat textWidth(const std::string& text, const UIFont& font);

// How many lines `text` takes when wrapped at word boundaries to `width` (line feeds start
// new lines; a word wider than the line is broken). At least 1.
int wrappedLineCount(const std::string& text, const UIFont& font, CGFloat width);

}  // namespace velmora
