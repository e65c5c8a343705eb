#pragma once
#include "screen/leaves/advice_markdown.h"

#include <string>
#include <vector>

// The advice pane's text view: read-only, showing g_feedbackBuffer as its renderer lays it out. Copying all of it
// gives g_feedbackBuffer exactly as the service sent it; a part copies what is shown.

// By default the advice shows as plain text. Rendering runs again only when g_feedbackBuffer changes.
void SetAdviceRenderer(AdviceRenderer renderer);

// Draws the view ("##feedback") at the cursor.
TextViewResult DrawAdviceView(ImVec2 size);
