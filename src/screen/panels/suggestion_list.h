#pragma once
#include "screen/leaves/text_view.h"

// The suggestions list in the advice pane: the count and 「すべて適用」, the summary, each suggestion with 適用 / 無視;
// under a splitter, what `drawBelow` draws (the local checks).
void DrawSuggestionList(ImVec2 size, void (*drawBelow)());

// A card over the manuscript for the suggestion whose mark the mouse is over (or over the card itself).
void DrawSuggestionCard(const TextViewResult& editor);
