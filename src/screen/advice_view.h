#pragma once
#include "text_view.h"

#include <string>
#include <vector>

// The advice pane's text view: read-only, showing g_feedbackBuffer as its renderer lays it out. Copying all of it
// gives g_feedbackBuffer exactly as the service sent it; a part copies what is shown.

// What the view shows for an advice text: display text, styled ranges and hanging indents.
struct AdviceDisplay {
    std::string text;
    std::vector<TextMark> marks;
    std::vector<HangingIndent> indents;
    std::vector<ScaledText> scaled;
};
using AdviceRenderer = AdviceDisplay (*)(const std::string& advice);

// By default the advice shows as plain text. Rendering runs again only when g_feedbackBuffer changes.
void SetAdviceRenderer(AdviceRenderer renderer);

// Draws the view ("##feedback") at the cursor.
TextViewResult DrawAdviceView(ImVec2 size);
