#pragma once
#include "text_view.h"

#include <string>
#include <vector>

// What the advice view shows for an advice text: display text, styled ranges and hanging indents.
struct AdviceDisplay {
    std::string text;
    std::vector<TextMark> marks;
    std::vector<HangingIndent> indents;
    std::vector<ScaledText> scaled;
};
using AdviceRenderer = AdviceDisplay (*)(const std::string& advice);

// The advice's Markdown as the advice view shows it: no marks, headings larger, bold and in the accent colour, strong
// text in the bold face, code in its own colour, a thematic break as a line across the view, list items hanging
// under their text.
AdviceDisplay RenderAdviceMarkdown(const std::string& advice);
