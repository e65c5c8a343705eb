#pragma once
#include "screen/state/screen_state.h"

#include <string>
#include <vector>

// The suggestions check: the streamed list's findings and marks in the manuscript, applying one or all of them as
// undoable edits, and F8 over the findings of either kind.

// A new check starts: the old list goes.
void ResetSuggestionList();
// The model's text so far, streaming in (`replaced`: it is not a continuation of what was fed before).
void FeedSuggestionList(const std::string& textSoFar, bool replaced);
// The check ended with `result`.
void FinishSuggestionList(const ProofreadingResult& result);

// How many suggestions the list shows so far.
size_t SuggestionCount();

// Brings the findings up to the manuscript: the anchors follow its edits; one whose text is gone (or that was never
// found) takes the place where its original is found now, if any.
void RelocateSuggestions();

// The marks of the open, found suggestions, for the manuscript editor (mark id = the suggestion's index).
const std::vector<TextMark>& SuggestionMarks();

// Suggestion i's state, what the writer set aside included.
FindingState SuggestionState(size_t i);

// One guarded replacement for all of `which`, as one undo step; says what it did when it left any.
void ApplySuggestions(const std::vector<size_t>& which);
// An applied one back to its original (an edit of its own, only where the fix still stands); an ignored one open.
void RestoreSuggestion(size_t i);

// A suggestion's category colour (its tag, its mark).
ImU32 SuggestionColour(const std::string& category);

// F8 / Shift+F8: selects the next / previous finding of either kind after / before the selection (wrapping),
// puts it in the middle of the editor and highlights its item in the list.
void GoToFinding(bool backwards);
