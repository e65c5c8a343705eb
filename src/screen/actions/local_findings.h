#pragma once
#include "screen/state/screen_state.h"

#include <string>
#include <vector>

// The local checks: findings marked in the manuscript as the writer types, fixed one by one or all at once as
// undoable edits. The paragraph under an edit is checked again on the UI thread; a whole check (start-up, a paste,
// a file opened, a settings change) runs on a worker.

// Mark ids of local findings start here (the suggestions' marks use their index).
constexpr int kLintMarkBase = 1 << 24;
constexpr ImU32 kLintColour = IM_COL32(230, 170, 60, 255);

// At the start of every frame: takes a finished whole check, follows the edits since the last frame.
void UpdateLocalChecks();
// Seconds until the whole text is checked again after typing paused (the frame loop wakes for it); -1: nothing due.
constexpr double kWholeCheckAfterPauseSeconds = 1.5;
constexpr double kQuietWholeTakenAfterSeconds = 0.5; // its result waits for this long a pause in the typing
double SecondsUntilWholeLocalCheck();
// The settings changed: check the whole manuscript again.
void RestartLocalChecks();
// Forgets the findings and what was ignored, and checks the whole manuscript again (a fresh start, as in tests).
void ResetLocalChecks();
// True while a whole check runs on the worker.
bool LocalCheckRunning();

// Makes the open list and its marks again when something changed since it was last made.
void MakeLocalList();
// The open findings (ignored ones left out), sorted by position, and their dotted marks for the editor.
const std::vector<Finding>& LocalFindings();
const std::vector<TextMark>& LocalCheckMarks();
// Each rule that flagged the span of LocalFindings()[index] (its item names them all).
std::vector<std::string> LocalFindingRules(size_t index);

// The spans of the open suggestions shown: a local finding at one of them is listed with the suggestion (one item,
// one mark) rather than on its own.
void ShareLocalSpans(std::vector<std::pair<size_t, size_t>> spans);
// The open local findings at a shared span; 無視 of the suggestion there sets them aside too.
std::vector<Finding> LocalFindingsAt(size_t begin, size_t end);
void IgnoreLocalFindingsAt(size_t begin, size_t end);

// One guarded replacement for all of `which` (indices into LocalFindings(), those with a fix), as one undo step.
void FixLocalFindings(const std::vector<size_t>& which);
// An item's 修正 (`fix`) or 無視 (`ignore`, with every rule at its span); -1: not asked.
void FixOrIgnoreLocal(int fix, int ignore);

// The flagged text, cut short when long (a whole sentence, say).
std::string FindingExcerpt(const Finding& f);

// What 無視 set aside in this manuscript, of either kind: it follows the edits, and an edit at its place ends it.
void IgnoreFinding(const Finding& f);
void UnignoreFinding(const Finding& f);
bool IsIgnored(const Finding& f);
// For the draft: what is set aside now (and a counter that changes with it); a restored draft's, taken over where
// the text at each place is still what was set aside.
std::vector<IgnoredFinding> IgnoredFindings();
unsigned IgnoredGeneration();
void RestoreIgnoredFindings(const std::vector<IgnoredFinding>& ignored);

// Highlights the open finding `index` (into LocalFindings()) and scrolls the list to it; -1: none.
void HighlightLocalFinding(int index);

// The settings dialog's 「ローカルチェック」 draft taken over (the rules and the dictionaries).
void CommitLintSettingsDraft();
