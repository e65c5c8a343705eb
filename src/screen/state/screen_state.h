#pragma once
#include "screen/leaves/advice_markdown.h"
#include "screen/leaves/file_chooser.h"
#include "screen/leaves/file_dialogs.h"
#include "screen/leaves/text_view.h"

#include "client/draft_store.h"
#include "client/manuscript_file.h"
#include "client/generation_settings.h"
#include "client/models.h"
#include "client/proofreading.h"
#include "client/usage.h"
#include "text/find.h"
#include "text/finding_list.h"
#include "text/findings.h"
#include "text/lint.h"
#include "text/lint_words.h"
#include "text/locate.h"
#include "text/suggestions.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// Everything the screen knows, one section per panel, in the manner of Dear ImGui's own context: the shell owns one
// and hands it to CreateScreenContext, which makes it the current one; the tests and the benchmarks own their own.
// Only the described buffers below stay outside it (and what the workers must reach without it: their wake-up hook).

extern std::string g_textBuffer;     // the manuscript, edited in place by the editor (see SetManuscriptText)
extern std::string g_feedbackBuffer; // the advice field's text: the welcome text until the first check
extern char g_apiKeyBuffer[256];     // the key being edited in the settings dialog

enum class CheckMode { Suggestions, Advice };

// What the user chose, kept in imgui.ini.
struct Prefs {
    std::string model = kDefaultModel;
    Thinking thinking = Thinking::Low;        // 「思考の深さ」
    CheckMode mode = CheckMode::Advice;        // which check the button runs (Mode=)
    float listSplit = 0.6f;                    // the suggestions' share of the list's height above the local checks
    LintSettings lint = DefaultLintSettings(); // Rule.ID=... lines
    std::vector<std::string> dictionaries;     // the team's dictionaries the writer added (Dict=PATH lines)
    bool replyOrder = false;                   // the suggestions in the reply's order, not the text's (SuggestionOrder=)
};

// The find bar (Ctrl+F, Ctrl+H with the replacement field) and the manuscript pane's counts.
struct FindBar {
    bool open = false, replaceOpen = false;
    bool focusFind = false;
    std::string text, replaceText;
    FindOptions options;
    size_t searchFrom = 0;         // a new search shows the first match from here on
    // The matches of `foundFor` at doc.version `foundVersion`, and the current one.
    std::vector<FindMatch> found;
    std::string foundFor;
    FindOptions foundOptions;
    unsigned foundVersion = 0;
    bool foundValid = false;
    size_t currentAt = 0;          // where the current match begins, or the place the next one is looked for
    int current = -1;              // index into `found`; -1: none
    std::vector<TextMark> matchMarks;
    int replacedCount = -1;        // after すべて置換, until the search changes
    bool undoFromBar = false;      // the bar's last act replaced text: Ctrl+Z in it undoes that
    int carryFrames = 0;           // the keyboard is on its way to a field: characters typed meanwhile wait
    // The selection's character count, counted again only when it changes.
    size_t selBegin = 0, selEnd = 0, selCount = 0;
    unsigned selVersion = ~0u;
};

// The manuscript: the editor's document is the one copy of the text; its file and its draft.
struct Manuscript {
    TextViewState view;            // the editor ("##source"): the document, its undo and its one change record
    unsigned bufferVersion = ~0u;  // the document version g_textBuffer was last filled from
    std::string path;              // the open file, absolute; empty for a manuscript never opened nor saved
    FileFormat format;
    FileStamp stamp;               // the file as last read or written here: a save over another program's change asks
    std::vector<Unencodable> unencodable; // what the CP932 question names
    bool closeAfterSave = false;   // the writer chose to save before closing
    std::string openAfterSave;     // ... or before opening this file (「保存して開く」)
    bool closeApproved = false;    // the window may close now
    std::string closeReason;       // why the draft could not be written
    std::string savedText;         // the text as last opened or saved
    bool savedKnown = true;        // false: a restored draft whose file could not be read again
    unsigned seenVersion = 0;      // the document version when the draft last heard of the text
    unsigned seenIgnored = 0;      // IgnoredGeneration() then
    bool modified = false;
    std::string notice;            // the last file action's outcome
    bool noticeIsError = false;
    bool noticeUntilEdit = false;  // goes at the writer's first edit after it showed
    bool noticeSeen = false;       // the editor has the text the notice is about, at version noticeVersion
    unsigned noticeVersion = 0;
    HeldDraft offered;             // another window's unsaved draft of the open file, held while the user decides
    FileDialogFn dialog = nullptr;
    StartDialogFn startDialog = nullptr;
    PollDialogFn pollDialog = nullptr;
    enum class Purpose { None, Open, SaveAs, SaveAdvice, ExportFindings };
    Purpose choosing = Purpose::None; // what the chooser was opened for
    bool waitingForDesktop = false;   // the desktop's chooser is up; its answer comes on a later frame
    std::string chooserStart;         // where the in-window chooser starts when the desktop's does not answer
    enum class Question { None, DiscardAndOpen, SaveAsUtf8, RestoreDraft, FileChanged, DraftFileChanged, Close };
    Question question = Question::None;
    bool questionRequested = false;
    std::string questionPath;
    FileChooser chooser;
    size_t seenSuggestions = 0;       // SuggestionListKey() when the draft last heard of the suggestion list
    // The draft writer writes what it holds kDraftDelaySeconds after the first text of a round: the edits of the
    // round are handed over then, just before it writes, not copied on every keystroke.
    bool draftRound = false;
    std::chrono::steady_clock::time_point draftDue;
    unsigned markedVersion = ~0u;  // the document version the modified mark was last worked out for
};

// A dictionary file as last read: empty `error` when it loaded.
struct DictionaryStatus {
    std::string path;
    bool beside = false; // the prh.yml beside the manuscript, used without being added
    bool read = false;   // there was a file to read (the one beside the manuscript may not be there)
    std::string error;
};

struct LintJob;
struct Dictionary;

// The local checks: their findings, the list under its own heading, the card over the manuscript.
struct LocalCheckPane {
    std::shared_ptr<LintJob> whole; // the whole check running, if any
    TextChange sinceWhole;          // the edits since the text it checks, as one stretch
    bool editedSinceWhole = false;
    bool tallyBehind = false;       // paragraphs were checked against an older whole text's tally
    std::chrono::steady_clock::time_point lastEdit; // ... the last of them then
    bool nextWholeQuiet = false, wholeQuiet = false; // the whole check (to start, running) is for the tally alone
    bool restart = false;           // another whole check is wanted, of the text as it is when it can start
    std::string wordsNotice;        // why the word-class rules are off
    bool started = false;
    unsigned seenVersion = 0;       // the document version the findings belong to
    std::vector<Finding> all;       // the findings in the editor's text, sorted by position, ignored ones too
    IgnoreRegistry ignores;         // what 無視 set aside (suggestions too), moved along with the text
    std::vector<IgnoredFinding> restoredIgnored; // a restored draft's, until the editor holds its text
    bool dirty = true;              // `open` and `marks` need making again
    std::vector<Finding> open;      // one per span: the first rule's finding there (one with a fix first)
    std::vector<std::vector<Finding>> also; // the other rules' findings at each one's span
    std::vector<std::pair<size_t, size_t>> sharedSpans; // spans an open suggestion holds: listed with it
    std::vector<Finding> shared;    // the open findings at those spans
    std::vector<TextMark> marks;
    std::vector<int> paragraphs;    // each open finding's paragraph (line), from 1
    std::vector<char> scratch;      // reused from edit to edit
    std::vector<int> ruleCounts;    // the open findings of each rule (the chips'), the last: rules not in the table
    int highlight = -1;             // the finding F8 went to
    LintTally tally;
    std::shared_ptr<const Dictionary> dictionary;
    std::vector<DictionaryStatus> dictionaryStatus; // of the last whole check's reading
    std::string seenManuscriptPath; // a prh.yml beside another manuscript is another dictionary
    std::string fixNote;            // what the last すべて修正 did and left, until the text changes again
    unsigned fixNoteVersion = 0;
    std::vector<std::string> hiddenRules; // the filter chips switched off: their items are not listed
    std::vector<float> itemHeights; // of each listed item when last drawn, to skip the ones out of view
    bool sectionOpen = true;
    int card = -1;                  // the finding whose card is open over the manuscript
    ImVec2 cardPos;
    bool scrollToHighlight = false;
    LintWordMemo words;             // the edited paragraph's sentences as split last, for the next keystroke
};

// The suggestions check: the streamed list, its findings and marks, the card over the manuscript.
struct SuggestionPane {
    SuggestionStream stream;
    std::vector<Finding> findings; // one per suggestion: where it is and what it expects there
    unsigned followed = 0;         // the document version the findings' anchors belong to
    std::vector<TextMark> marks, noMarks;
    std::string notes;             // why the list may be incomplete, or the error that ended the check
    std::string applyNote;         // what the last 適用 / すべて適用 did and left, until the text changes again
    unsigned applyNoteVersion = 0;
    bool haveList = false;         // a suggestions check ran (or runs)
    SuggestionPlaces places;       // where each suggestion matches in the manuscript, followed through its edits
    unsigned placesVersion = ~0u;  // the document version they belong to (~0u: find them anew)
    unsigned markedVersion = ~0u;  // the version `marks` belong to (~0u: make them again, a finding changed)
    TextViewState summaryView;
    AdviceDisplay summary;
    std::string summarySource;
    int highlight = -1;            // the suggestion F8 went to
    bool scrollToHighlight = false;
    int card = -1;                 // the suggestion whose card is open over the manuscript
    ImVec2 cardPos;
    std::vector<float> itemHeights; // each item's height when last drawn (0: never drawn), for those out of view
    std::string category;          // the category chip chosen: only its suggestions are listed ("": all)
    std::vector<size_t> order;     // the listed order of the findings
    unsigned orderVersion = ~0u;   // the marksGeneration `order` was made at, ...
    size_t orderCount = 0;         // ... of that many findings, ...
    bool orderByReply = false;     // ... in the reply's order
    std::string model;             // the check's model
    unsigned resets = 0;           // new lists so far
    KeptSuggestions kept;          // the list as the draft keeps it, its memory reused from draft to draft
    size_t keptKey = ~size_t(0);   // SuggestionListKey() when kept.check was taken
};

// The advice pane: the advice text as its renderer lays it out, and what is said above it.
struct AdvicePane {
    AdviceRenderer renderer = nullptr;
    TextViewState view;
    AdviceDisplay display;
    std::string rendered;          // the advice `display` was made from
    bool renderedOnce = false;
    bool suggestionsCheck = false; // the last check asked for the suggestion list
    std::string rawReply;          // that check's reply as the service sent it (its JSON), shown under 詳細
    TextViewState rawView;
    bool rawOpen = false;          // 詳細 is open under the advice
    bool modelHint = false;        // the last reply said the model is unknown
    std::string offeredModel;      // ... and this model of its family is there instead ("" when none)
    std::string usageLine;         // what the last check used and cost, beside the check button
    std::string explanation;       // the pane's first line: why there is no (whole) advice, what to do
    bool foldDetails = false;      // the raw result text is an error: shown only under 「詳細」
    bool closeDetails = false;     // a new error: 「詳細」 starts folded
    bool adviceIsText = true;      // the pane holds advice (Markdown), not an error text or a notice
    const char* fontNotice = nullptr;
    AdviceDisplay unplaced;        // the renderer's display, before its tables were placed as grids into `display`
    bool heldBack = false;         // `display` leaves out a table still arriving (its rows before the delimiter row)
};

struct CheckJob;
struct LastCheck;
struct ModelJob;

// The workers' slots: each worker owns its copy of what it works on, so a slot may be dropped at any time.
struct Jobs {
    std::shared_ptr<CheckJob> check; // the check the screen waits for
    std::chrono::steady_clock::time_point started;
    std::shared_ptr<LastCheck> last; // the last check in parts, so that one part can be run again
    CostSettings costs = DefaultCostSettings();
    DailyCost today;                 // what today's checks used, for the settings
};

// The settings dialog's draft of the settings while it is open.
struct SettingsDialog {
    char modelBuffer[128] = {};    // the model being edited
    std::string saveError;         // why the last save failed; shown until the dialog closes
    std::shared_ptr<ModelJob> listJob, testJob;
    std::vector<ModelInfo> listed; // the models the key can use, as last listed
    std::string listError;         // why the last listing failed
    std::string testLine;          // what the last key test found
    int thinkingChoice = 0;        // the dialog's 「思考の深さ」, saved with the model
    LintSettings lintDraft;
    std::vector<std::string> dictionariesDraft;
    char dictionaryPath[1024] = {}; // the field for another dictionary
    bool keepDictionaryFieldInView = false;
    CostSettings costsDraft;       // the price table being edited
    FileChooser dictionaryChooser; // 「参照…」's, where no desktop chooser answers
    bool waitingForDictionary = false; // the desktop's chooser is up for a dictionary
    std::string dictionaryChooserStart;
};

struct ChangeJob;

// What the manuscript is compared with in 変更の確認.
enum class ChangeBase { Opened, Saved, BeforeCheck };

// The change view beside the advice: the manuscript against a base, as a diff made on a worker.
struct ChangeView {
    bool shown = false;              // the side shows the changes instead of the advice
    ChangeBase base = ChangeBase::Opened; // until the writer chooses: the text before the last check, once there is one
    bool baseChosen = false;
    std::string openedText;          // the manuscript as last opened (or as the program started with it)
    bool openedKnown = false;
    std::string checkedText;         // as the last check started
    bool checkedKnown = false;
    unsigned baseGeneration = 0;     // grows when a base's text is set anew (a file opened, a check started)
    std::shared_ptr<const std::string> baseCopy; // the chosen base as the workers read it
    unsigned long long baseCopyKey = 0;
    std::shared_ptr<ChangeJob> job;    // the diff being made, if any
    std::shared_ptr<ChangeJob> result; // the last one made: its texts, changes, the view's text and marks
    unsigned editSeen = ~0u;         // the document version last seen, and when it was first seen
    double editAt = -1.0;
    bool typing = false;             // that edit came soon after the one before
    TextViewState view;              // the diff, read-only
    const ChangeJob* viewHolds = nullptr; // the diff `view` was last given
    int current = -1;                // the change F8 or a click went to
    bool scrollToCurrent = false;
};

struct ScreenState {
    Prefs prefs;
    Manuscript manuscript;
    FindBar find;
    LocalCheckPane local;
    SuggestionPane suggestions;
    AdvicePane advice;
    Jobs jobs;
    SettingsDialog settings;
    std::vector<TextMark> marks; // the editor's marks this frame
    // Bumped whenever the suggestions' or the local findings' marks are made again, so that `marks` is put together
    // only then, not copied every frame (the find bar's matches are drawn beside them, not copied in).
    unsigned marksGeneration = 0;
    unsigned marksMade = ~0u;
    const std::vector<TextMark>* marksFrom = nullptr; // the suggestions' marks `marks` began with (none unless shown)
    ChangeView changes;
};

// The current state (set by CreateScreenContext, or by a caller owning several).
ScreenState& CurrentScreen();
void SetCurrentScreen(ScreenState* state);

// The editor's state, for callers that edit the manuscript as one undo step (TextViewReplace) or select in it.
TextViewState& ManuscriptView();

// Replaces the whole manuscript (a file opened, a draft restored): g_textBuffer and the editor's document at once, as
// one undo step. Whoever writes g_textBuffer otherwise calls TextViewSync(ManuscriptView(), g_textBuffer, 0) after.
void SetManuscriptText(std::string text);

// Puts at most the first 255 bytes of the key into g_apiKeyBuffer, always zero-terminated.
void SetApiKeyBuffer(const std::string& key);
