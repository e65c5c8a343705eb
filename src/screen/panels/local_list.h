#pragma once
#include "screen/leaves/text_view.h"


// The local checks' list under its own heading in the advice pane, and the card over the manuscript.

// The heading 「ローカルチェック (N)」 with 「すべて修正」, then each finding with 修正 / 無視. Draws in the current
// window (the suggestions mode's child under the splitter).
void DrawLocalCheckItems();
// The advice-text mode's section: a collapsible header, and under it when open the list in `height` (less the header).
void DrawLocalCheckSection(float height);
// Height DrawLocalCheckSection will take out of `height`.
float LocalCheckSectionHeight(float height);

// A card over the manuscript for the local finding whose mark the mouse is over.
void DrawLocalCheckCard(const TextViewResult& editor);
