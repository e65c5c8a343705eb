#pragma once
#include "text_view.h"

#include "client/proofreading.h"

#include <string>
#include <vector>

// The suggestions check on screen: the list in the advice pane, the marks in the manuscript, applying one or all
// of them as undoable edits.

enum class CheckMode { Suggestions, Advice };
extern CheckMode g_checkMode; // which check the button runs; kept in imgui.ini as Mode=
// The share of the list's height the suggestions take above the local checks (the writer drags the splitter between
// them); kept in imgui.ini as ListSplit=.
extern float g_listSplit;

// A new check starts: the old list goes.
void ResetSuggestionList();
// The model's text so far, streaming in (`replaced`: it is not a continuation of what was fed before).
void FeedSuggestionList(const std::string& textSoFar, bool replaced);
// The check ended with `result`.
void FinishSuggestionList(const ProofreadingResult& result);

// How many suggestions the list shows so far.
size_t SuggestionCount();

// The marks of the open, found suggestions, for the manuscript editor (mark id = the suggestion's index).
const std::vector<TextMark>& SuggestionMarks();

// The list: the count and 「すべて適用」, the summary, each suggestion with 適用 / 無視; under a splitter, the local
// checks.
void DrawSuggestionList(ImVec2 size);

// F8 / Shift+F8: selects the next / previous finding of either kind after / before the selection (wrapping),
// puts it in the middle of the editor and highlights its item in the list.
void GoToFinding(bool backwards);

// A card over the manuscript for the suggestion whose mark the mouse is over (or over the card itself).
void DrawSuggestionCard(const TextViewResult& editor);
