#pragma once
#include "advice_view.h"

// The advice's Markdown as the advice view shows it: no marks, headings larger, bold and in the accent colour, strong
// text in the bold face, code in its own colour, a thematic break as a line across the view, list items hanging
// under their text.
AdviceDisplay RenderAdviceMarkdown(const std::string& advice);
