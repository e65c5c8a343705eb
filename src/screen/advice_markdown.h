#pragma once
#include "advice_view.h"

// The advice's Markdown as the advice view shows it: no marks, headings in the accent colour, strong text
// brighter, code in its own colour, list items hanging under their text.
AdviceDisplay RenderAdviceMarkdown(const std::string& advice);
