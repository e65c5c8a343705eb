#pragma once
#include "text_view.h"

#include "client/draft_store.h"
#include "text/findings.h"
#include "text/lint.h"

#include <string>
#include <vector>

// The local checks on screen: findings marked in the manuscript as the writer types, listed under their own heading
// in the advice pane, fixed one by one or all at once as undoable edits. The paragraph under an edit is checked
// again on the UI thread; a whole check (start-up, a paste, a file opened, a settings change) runs on a worker.

extern LintSettings g_lintSettings; // kept in imgui.ini as Rule.ID=... lines
// The team's dictionaries the writer added (imgui.ini: Dict=PATH lines). A prh.yml beside the open manuscript is
// used as well, without being added.
extern std::vector<std::string> g_dictionaryFiles;

// Mark ids of local findings start here (the suggestions' marks use their index).
constexpr int kLintMarkBase = 1 << 24;

// At the start of every frame: takes a finished whole check, follows the edits since the last frame.
void UpdateLocalChecks();
// The settings changed: check the whole manuscript again.
void RestartLocalChecks();
// Forgets the findings and what was ignored, and checks the whole manuscript again (a fresh start, as in tests).
void ResetLocalChecks();
// True while a whole check runs on the worker.
bool LocalCheckRunning();
// From any thread: a worker is still at work (at shutdown, it may be using what static destructors free).
bool LocalCheckThreadAlive();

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
// Under an item: the other findings at its span, each with its rule, its message and its fix when it differs.
void DrawOtherFindings(const Finding& lead, const std::vector<Finding>& others);

// The heading 「ローカルチェック (N)」 with 「すべて修正」, then each finding with 修正 / 無視. Draws in the current
// window (the suggestions mode's child under the splitter).
void DrawLocalCheckItems();
// The advice-text mode's section: a collapsible header, and under it when open the list in `height` (less the header).
void DrawLocalCheckSection(float height);
// Height DrawLocalCheckSection will take out of `height`.
float LocalCheckSectionHeight(float height);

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

// A card over the manuscript for the local finding whose mark the mouse is over.
void DrawLocalCheckCard(const TextViewResult& editor);

// The settings dialog's 「ローカルチェック」 section, on a draft; CommitLintSettingsDraft takes it over.
void DrawLintSettings(bool appearing);
void CommitLintSettingsDraft();

// imgui.ini: one `Rule.ID=VALUE` or `Dict=PATH` line (false when it is neither); the lines for the rules that differ
// from their defaults and for the dictionaries.
bool ReadLintSettingLine(const char* line);
std::string LintSettingLines();
