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

// The list as the draft keeps it: what the check said (copied again only when SuggestionListKey changed) and where
// each suggestion stands in the manuscript now, in memory kept from the last time; empty when no list was made.
const KeptSuggestions& KeepSuggestionList();
// Changes whenever the list changes other than by the manuscript's edits: a new check, a suggestion or the summary
// streamed in, the notes, the list shown or not.
size_t SuggestionListKey();
// A kept list (a restored draft's) back on screen as it was: located where the draft had it in the manuscript (call
// after the manuscript holds the draft's text), its advice text and, when it was on screen, the list shown.
void RestoreSuggestionList(const KeptSuggestions& kept);

// The list as advice a writer reads (the advice pane after a suggestions check).
std::string SuggestionListAdvice();
// 「指摘を書き出す」: the list as a table, Markdown or CSV, with each suggestion's line and state as things stand.
std::string ExportedSuggestions(bool markdown);
