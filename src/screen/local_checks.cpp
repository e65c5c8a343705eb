#include "local_checks.h"

#include "buffers.h"
#include "check_worker.h"
#include "file_actions.h"
#include "item_card.h"
#include "manuscript_editor.h"
#include "texts.h"

#include "text/lint/dictionary_file.h"
#include "text/lint_words.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

LintSettings g_lintSettings = DefaultLintSettings();
std::vector<std::string> g_dictionaryFiles;

namespace {

// A dictionary file as last read: empty `error` when it loaded.
struct DictionaryStatus {
    std::string path;
    bool beside = false; // the prh.yml beside the manuscript, used without being added
    bool read = false;   // there was a file to read (the one beside the manuscript may not be there)
    std::string error;
};

// A whole check on the worker: it works on its own copy, so the screen may drop it at any time.
struct WholeCheck {
    std::string text;
    LintSettings settings;
    std::vector<DictionaryStatus> dictionaries;       // the files to read; the worker fills in each one's error
    std::shared_ptr<const Dictionary> dictionary;     // what they hold, for the paragraph checks that follow
    std::vector<Finding> findings;     // written by the worker before `done`
    LintTally tally;
    std::atomic<bool> done{false};
};

// A whole text pasted or opened is checked on the worker; the paragraphs of a smaller change on the UI thread.
constexpr size_t kParagraphCheckLimit = 4 * 1024;
constexpr long kParagraphsCheckedHere = 4;
const ImU32 kLintColour = IM_COL32(230, 170, 60, 255);

std::shared_ptr<WholeCheck> g_whole;  // the whole check running, if any
TextChange g_sinceWhole;              // the edits since the text it checks, as one stretch
bool g_editedSinceWhole = false;
bool g_restart = false;               // another whole check is wanted, of the text as it is when it can start
std::atomic<int> g_threadsAlive{0};
std::mutex g_noticeLock;
std::string g_wordsNotice;            // why the word-class rules are off (guarded by g_noticeLock)

bool g_started = false;
unsigned g_seenVersion = 0;           // the editor's document version the findings belong to
std::vector<Finding> g_all;           // the findings in the editor's text, sorted by position, ignored ones too
std::vector<Finding> g_ignored;       // what 無視 set aside (suggestions too), moved along with the text
std::vector<IgnoredFinding> g_restoredIgnored; // a restored draft's, until the editor holds its text
unsigned g_ignoredGeneration = 0;
LintTally g_tally;
bool g_dirty = true;                  // g_open and g_marks need making again
std::vector<Finding> g_open;           // one per span: the first rule's finding there (one with a fix first)
std::vector<std::vector<Finding>> g_also; // the other rules' findings at each one's span
std::vector<std::pair<size_t, size_t>> g_sharedSpans; // spans an open suggestion holds: listed with it
std::vector<Finding> g_shared;        // the open findings at those spans
std::string g_fixNote;                // what the last すべて修正 did and left, until the text changes again
unsigned g_fixNoteVersion = 0;
std::vector<TextMark> g_marks;
std::vector<int> g_paragraphs;         // each open finding's paragraph (line), from 1
std::vector<std::string> g_hiddenRules; // the filter chips switched off: their items are not listed
std::vector<float> g_itemHeights;     // of each listed item when last drawn, to skip the ones out of view
bool g_sectionOpen = true;
int g_card = -1;                      // the finding whose card is open over the manuscript
int g_highlight = -1;                 // the finding F8 went to
bool g_scrollToHighlight = false;
ImVec2 g_cardPos;
LintSettings g_draft;                 // the settings dialog's copy
std::vector<std::string> g_draftDictionaries;
char g_dictionaryPath[1024];          // the settings dialog's field for another dictionary
std::shared_ptr<const Dictionary> g_dictionary = std::make_shared<Dictionary>();
std::vector<DictionaryStatus> g_dictionaryStatus; // of the last whole check's reading
std::string g_seenManuscriptPath;     // a prh.yml beside another manuscript is another dictionary

bool SameFinding(const Finding& a, const Finding& b)
{
    return a.source == b.source && a.begin == b.begin && a.end == b.end && a.rule == b.rule;
}

const char* SourceName(FindingSource source)
{
    return source == FindingSource::Local ? "local" : "ai";
}

// A restored draft's findings set aside, where its text is still what they expect.
void TakeRestoredIgnored(const std::string& text)
{
    for (const IgnoredFinding& i : g_restoredIgnored) {
        if (i.end > text.size() || text.compare(i.begin, i.end - i.begin, i.expected) != 0)
            continue;
        Finding f;
        f.source = i.source == "local" ? FindingSource::Local : FindingSource::Suggestion;
        f.rule = i.rule;
        PlaceFinding(f, text, i.begin, i.end);
        g_ignored.push_back(f);
    }
    g_restoredIgnored.clear();
    ++g_ignoredGeneration;
    g_dirty = true;
}

bool ByPosition(const Finding& a, const Finding& b)
{
    return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
}

void StartWholeCheck()
{
    if (g_whole) {
        g_restart = true;
        return;
    }
    auto job = std::make_shared<WholeCheck>();
    job->text = ManuscriptView().doc.text; // where the edits the editor reports from now on start
    g_lintSettings.markdown = IsMarkdownFileName(ManuscriptPath()); // a .md file is Markdown whatever it holds
    job->settings = g_lintSettings;
    for (const std::string& path : g_dictionaryFiles)
        job->dictionaries.push_back({path, false, false, ""});
    if (!ManuscriptPath().empty()) {
        std::string beside = (std::filesystem::u8path(ManuscriptPath()).parent_path() / "prh.yml").u8string();
        if (std::find(g_dictionaryFiles.begin(), g_dictionaryFiles.end(), beside) == g_dictionaryFiles.end())
            job->dictionaries.push_back({beside, true, false, ""});
    }
    g_whole = job;
    g_editedSinceWhole = false;
    ++g_threadsAlive;
    std::thread([job]() mutable {
        // The dictionary opens once, here rather than on the UI thread: it may take a while.
        static std::once_flag opened;
        std::call_once(opened, [] {
            std::string notice;
            if (!OpenLintWords(LintDictionaryFolder(), &notice)) {
                std::lock_guard<std::mutex> lock(g_noticeLock);
                g_wordsNotice = notice;
            }
        });
        std::vector<LintFinding> found = LintText(job->text, job->settings, &job->tally);
        // The dictionaries are read again for each whole check: the team may have changed them.
        auto dictionary = std::make_shared<Dictionary>();
        for (DictionaryStatus& file : job->dictionaries) {
            std::error_code ec;
            if (file.beside && !std::filesystem::exists(std::filesystem::u8path(file.path), ec))
                continue;
            file.read = true;
            LoadDictionaryFile(file.path, dictionary.get(), &file.error);
        }
        job->dictionary = dictionary;
        if (job->settings.on[FindLintRule("dict")]) {
            std::vector<LintFinding> more = CheckDictionary(*dictionary, job->text);
            found.insert(found.end(), more.begin(), more.end());
            std::stable_sort(found.begin(), found.end(),
                             [](const LintFinding& x, const LintFinding& y) { return x.begin < y.begin; });
        }
        for (const LintFinding& f : found)
            job->findings.push_back(FindingOf(job->text, f)); // with the text each expects
        job->done = true;
        WakeUpScreen();
        job.reset(); // may be the last owner: freed before the count says this thread is done, not during exit
        --g_threadsAlive; // last: after this the thread touches nothing shared
    }).detach();
}

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Moves the findings in `list` along with `change`; those it touched go (their paragraph is checked again).
void Follow(std::vector<Finding>& list, const TextChange& change)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Finding& f) { return f.end > change.begin && f.begin < change.oldEnd; }),
               list.end());
    for (Finding& f : list)
        FollowChange(f, change);
}

// g_all belonged to the text before `change` (all of one frame's edits, or all since the text a whole check ran on);
// makes it belong to the manuscript as it is now.
void FollowManuscript(const TextChange& change)
{
    const std::string& now = ManuscriptView().doc.text;
    size_t begin = change.begin, newEnd = change.newEnd;
    Follow(g_all, change);
    g_dirty = true;
    if (newEnd - begin > kParagraphCheckLimit ||
        std::count(now.begin() + begin, now.begin() + newEnd, '\n') > kParagraphsCheckedHere) {
        StartWholeCheck();
        return;
    }
    // Each paragraph the change touched, checked again on its own.
    for (size_t at = begin;;) {
        size_t pb, pe;
        LintParagraphRange(now, at, &pb, &pe);
        g_all.erase(std::remove_if(g_all.begin(), g_all.end(),
                                   [&](const Finding& f) { return f.begin >= pb && f.begin <= pe; }),
                    g_all.end());
        for (const LintFinding& f : LintParagraph(now, at, g_lintSettings, g_tally))
            g_all.push_back(FindingOf(now, f));
        if (g_lintSettings.on[FindLintRule("dict")])
            for (LintFinding& f : CheckDictionaryParagraph(*g_dictionary, now, pb, pe)) // directives honoured
                g_all.push_back(FindingOf(now, f));
        if (pe >= newEnd || pe >= now.size())
            break;
        at = pe + 1;
    }
    std::sort(g_all.begin(), g_all.end(), ByPosition);
}

void MakeOpenList()
{
    if (!g_dirty)
        return;
    g_dirty = false;
    g_card = g_highlight = -1;
    g_open.clear();
    g_also.clear();
    g_shared.clear();
    g_marks.clear();
    const std::string& text = ManuscriptView().doc.text;
    for (const Finding& f : g_all) {
        int rule = FindLintRule(f.rule);
        if (rule >= 0 && !g_lintSettings.on[rule])
            continue; // switched off since the check ran
        if (IsIgnored(f) || StateOf(f, text) != FindingState::Open)
            continue; // only where the text is still what the rule saw
        if (std::find(g_sharedSpans.begin(), g_sharedSpans.end(), std::make_pair(f.begin, f.end)) !=
            g_sharedSpans.end()) {
            g_shared.push_back(f);
            continue;
        }
        // Another rule at the same span: one item naming each, one mark; the one with a fix leads.
        size_t same = g_open.size();
        while (same > 0 && g_open[same - 1].begin == f.begin && g_open[same - 1].end != f.end)
            --same;
        if (same > 0 && g_open[same - 1].begin == f.begin && g_open[same - 1].end == f.end) {
            g_also[same - 1].push_back(f);
            if (f.hasFix && !g_open[same - 1].hasFix)
                std::swap(g_open[same - 1], g_also[same - 1].back());
            continue;
        }
        TextMark mark;
        mark.begin = f.begin;
        mark.end = f.end;
        mark.underline = kLintColour;
        mark.dotted = true;
        mark.id = kLintMarkBase + static_cast<int>(g_open.size());
        g_marks.push_back(mark);
        g_open.push_back(f);
        g_also.emplace_back();
    }
    g_itemHeights.resize(g_open.size(), 0.0f);
    // The list is grouped by paragraph: the findings are in text order, so one pass counts the line breaks.
    g_paragraphs.clear();
    size_t counted = 0;
    int paragraph = 1;
    for (const Finding& f : g_open) {
        size_t to = std::min(f.begin, text.size());
        paragraph += static_cast<int>(std::count(text.begin() + std::min(counted, to), text.begin() + to, '\n'));
        counted = std::max(counted, to);
        g_paragraphs.push_back(paragraph);
    }
}

// One guarded replacement for all of `which` (those with a fix), as one undo step.
void Fix(const std::vector<size_t>& which)
{
    std::vector<size_t> fixable;
    for (size_t i : which)
        if (g_open[i].hasFix)
            fixable.push_back(i);
    ApplyPlan plan = PlanApply(g_open, fixable, ManuscriptView().doc.text);
    if (!plan.edits.empty())
        TextViewReplace(ManuscriptView(), g_textBuffer, plan.edits);
    g_fixNote = which.size() > 1 || !plan.skipped.empty() ? AppliedNote(g_open, plan) : std::string();
    g_fixNoteVersion = ManuscriptView().doc.version;
}

const char* RuleName(const char* id)
{
    int rule = FindLintRule(id);
    return rule >= 0 ? LintRules()[rule].name : id;
}

// The flagged text, cut short when long (a whole sentence, say).
std::string Excerpt(const Finding& f)
{
    size_t cut = std::min<size_t>(f.expected.size(), 90);
    while (cut < f.expected.size() && IsContinuationByte(f.expected[cut]))
        ++cut;
    return f.expected.substr(0, cut) + (cut < f.expected.size() ? "…" : "");
}

} // namespace

void DrawOtherFindings(const Finding& lead, const std::vector<Finding>& others)
{
    for (const Finding& other : others) {
        if (other.hasFix && (!lead.hasFix || other.replacement != lead.replacement))
            DrawFindingFix(other);
        ImGui::TextWrapped("%s: %s", RuleName(other.rule.c_str()), other.message.c_str());
    }
}

namespace {

// The rule, the flagged text and its fix, the message, and 修正 / 無視. Changes are only asked for (in `fix` and
// `ignore`), since they change the list being drawn. True when the item itself was clicked.
bool DrawItem(size_t i, bool onCard, int* fix, int* ignore)
{
    const Finding& f = g_open[i];
    ImGui::PushID(static_cast<int>(i));
    ImGui::BeginGroup();
    for (const Finding& other : g_also[i]) {
        DrawItemTag(RuleName(other.rule.c_str()), kLintColour);
        ImGui::SameLine();
    }
    DrawItemTag(RuleName(f.rule.c_str()), kLintColour);
    DrawFindingChange(f, Excerpt(f));
    ImGui::TextWrapped("%s", f.message.c_str());
    DrawOtherFindings(f, g_also[i]);
    ImGui::EndGroup();
    if (!onCard && static_cast<int>(i) == g_highlight) {
        HighlightItem(g_scrollToHighlight);
        g_scrollToHighlight = false;
    }
    bool clicked = !onCard && ItemClicked();
    // Labels that differ per item, so each button can be found by its label.
    std::string suffix = (onCard ? "##lintcard" : "##lint") + std::to_string(i);
    if (f.hasFix && ImGui::SmallButton((kLintFixButton + suffix).c_str()))
        *fix = static_cast<int>(i);
    if (f.hasFix)
        ImGui::SameLine();
    if (ImGui::SmallButton((kIgnoreButton + suffix).c_str()))
        *ignore = static_cast<int>(i);
    ImGui::PopID();
    return clicked;
}

void TakeAction(int fix, int ignore)
{
    if (fix >= 0)
        Fix({static_cast<size_t>(fix)});
    if (ignore >= 0) {
        IgnoreFinding(g_open[ignore]);
        for (const Finding& f : g_also[ignore])
            IgnoreFinding(f);
    }
}

std::string WordsNotice()
{
    std::lock_guard<std::mutex> lock(g_noticeLock);
    return g_wordsNotice;
}

void DrawDictionaryError(const std::string& text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(240, 140, 100, 255));
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
}

bool Hidden(const std::string& rule)
{
    return std::find(g_hiddenRules.begin(), g_hiddenRules.end(), rule) != g_hiddenRules.end();
}

// An item is left out of the list while every rule naming it is filtered out.
bool ItemHidden(size_t i)
{
    if (!Hidden(g_open[i].rule))
        return false;
    for (const Finding& f : g_also[i])
        if (!Hidden(f.rule))
            return false;
    return true;
}

// One chip per rule with open findings, 「name count」, in the rules' order: a click hides or shows its items.
void DrawRuleChips()
{
    std::vector<int> counts(LintRules().size() + 1, 0); // the last: rules not in the table
    for (size_t i = 0; i < g_open.size(); ++i) {
        int rule = FindLintRule(g_open[i].rule);
        ++counts[rule >= 0 ? rule : counts.size() - 1];
        for (const Finding& f : g_also[i]) {
            int also = FindLintRule(f.rule);
            ++counts[also >= 0 ? also : counts.size() - 1];
        }
    }
    for (size_t r = 0; r + 1 < counts.size(); ++r) {
        if (counts[r] == 0)
            continue;
        const LintRuleInfo& rule = LintRules()[r];
        std::string label = std::string(rule.name) + " " + std::to_string(counts[r]) + "##chip." + rule.id;
        float width = ImGui::CalcTextSize(label.c_str(), nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2.0f;
        ImGui::SameLine();
        if (ImGui::GetContentRegionAvail().x < width)
            ImGui::NewLine(); // chips wrap onto the next rows
        bool hidden = Hidden(rule.id);
        ImGui::PushStyleColor(ImGuiCol_Button, (kLintColour & 0x00FFFFFF) | (hidden ? 0x18000000 : 0x60000000));
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetColorU32(hidden ? ImGuiCol_TextDisabled : ImGuiCol_Text));
        if (ImGui::SmallButton(label.c_str())) {
            if (hidden)
                g_hiddenRules.erase(std::find(g_hiddenRules.begin(), g_hiddenRules.end(), rule.id));
            else
                g_hiddenRules.push_back(rule.id);
        }
        ImGui::PopStyleColor(2);
    }
}

void DrawItems(bool withHeading)
{
    MakeOpenList();
    bool fixable = false;
    for (const Finding& f : g_open)
        fixable = fixable || f.hasFix;
    ImGui::AlignTextToFramePadding();
    if (withHeading) {
        ImGui::Text(kLocalChecksHeadingFormat, static_cast<int>(g_open.size()));
        ImGui::SameLine();
    }
    ImGui::BeginDisabled(!fixable);
    if (ImGui::SmallButton(kLintFixAllButton))
        Fix(AllFindings(g_open));
    ImGui::EndDisabled();
    DrawRuleChips();
    if (ManuscriptView().doc.version != g_fixNoteVersion)
        g_fixNote.clear();
    if (!g_fixNote.empty())
        ImGui::TextWrapped("%s", g_fixNote.c_str());
    std::string notice = WordsNotice();
    if (!notice.empty())
        ImGui::TextDisabled("%s", notice.c_str());
    for (const DictionaryStatus& file : g_dictionaryStatus)
        if (!file.error.empty())
            DrawDictionaryError(kDictionaryBrokenPrefix + file.error);
    int fix = -1, ignore = -1;
    int paragraph = 0; // of the item listed last
    for (size_t i = 0; i < g_open.size(); ++i) {
        if (ItemHidden(i))
            continue;
        bool heading = g_paragraphs[i] != paragraph;
        paragraph = g_paragraphs[i];
        // Thousands of findings: those out of view take their height from the last time they were drawn.
        // Those never drawn count as four lines.
        float width = ImGui::GetContentRegionAvail().x;
        float height = g_itemHeights[i] > 0.0f ? g_itemHeights[i] : ImGui::GetTextLineHeightWithSpacing() * 4.0f;
        bool jumpedTo = g_scrollToHighlight && static_cast<int>(i) == g_highlight;
        if (!jumpedTo && !ImGui::IsRectVisible(ImVec2(width, height))) {
            ImGui::Dummy(ImVec2(width, height));
            continue;
        }
        float top = ImGui::GetCursorPosY();
        ImGui::Separator();
        if (heading) { // at the right of the first item's row: the list keeps its rows
            char label[32];
            std::snprintf(label, sizeof label, kParagraphHeadingFormat, paragraph);
            ImVec2 at = ImGui::GetCursorScreenPos();
            at.x += ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(label).x;
            ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_TextDisabled), label);
        }
        if (DrawItem(i, false, &fix, &ignore)) // to the place in the manuscript, selected
            TextViewSelect(ManuscriptView(), g_open[i].begin, g_open[i].end);
        g_itemHeights[i] = ImGui::GetCursorPosY() - top - ImGui::GetStyle().ItemSpacing.y;
    }
    TakeAction(fix, ignore);
}

} // namespace

void UpdateLocalChecks()
{
    // The edits since the last frame, as the editor reports them: no copy of the text is kept to compare with.
    const TextViewState& view = ManuscriptView();
    TextChange change;
    bool lost = false;
    bool changed = TextViewChangesSince(view, g_seenVersion, change, lost);
    g_seenVersion = view.doc.version;
    if (lost) // (not while frames come as they do) start over
        ResetLocalChecks();
    if (changed && !g_ignored.empty()) {
        Follow(g_ignored, change);
        ++g_ignoredGeneration; // their places moved, or some went
    }
    if (!g_restoredIgnored.empty() && view.started && view.doc.text == g_textBuffer)
        TakeRestoredIgnored(view.doc.text);
    if (changed) {
        if (g_whole && g_editedSinceWhole)
            MergeTextChange(g_sinceWhole, change);
        else if (g_whole)
            g_sinceWhole = change;
        g_editedSinceWhole = g_editedSinceWhole || g_whole != nullptr;
    }
    if (ManuscriptPath() != g_seenManuscriptPath) { // another file opened or saved as: its folder's prh.yml
        g_seenManuscriptPath = ManuscriptPath();
        g_restart = g_restart || g_started;
    }
    if (!g_started) {
        g_started = true;
        g_all.clear();
        g_dirty = true;
        StartWholeCheck();
        return;
    }
    if (g_whole && g_whole->done) {
        // Its findings belong to the text it started from: they follow all the edits since, not just this frame's.
        g_all = std::move(g_whole->findings);
        g_tally = g_whole->tally;
        g_dictionary = g_whole->dictionary;
        g_dictionaryStatus = std::move(g_whole->dictionaries);
        g_whole.reset();
        g_dirty = true;
        changed = g_editedSinceWhole;
        change = g_sinceWhole;
    }
    if (g_restart && !g_whole) { // the findings there are keep their places until the new check ends
        g_restart = false;
        if (changed)
            Follow(g_all, change);
        g_dirty = true;
        StartWholeCheck();
        return;
    }
    if (changed)
        FollowManuscript(change); // paragraph by paragraph
}

void RestartLocalChecks()
{
    g_restart = true;
    g_dirty = true;
}

void ResetLocalChecks()
{
    g_whole.reset(); // a check still running on the worker is left to end on its own
    g_restart = false;
    g_all.clear();
    g_ignoredGeneration += !g_ignored.empty();
    g_ignored.clear();
    g_restoredIgnored.clear();
    g_started = false;
    g_dirty = true;
}

bool LocalCheckRunning()
{
    return g_whole != nullptr;
}

bool LocalCheckThreadAlive()
{
    return g_threadsAlive > 0;
}

const std::vector<Finding>& LocalFindings()
{
    MakeOpenList();
    return g_open;
}

std::vector<std::string> LocalFindingRules(size_t index)
{
    MakeOpenList();
    std::vector<std::string> rules;
    if (index < g_open.size()) {
        rules.push_back(g_open[index].rule);
        for (const Finding& f : g_also[index])
            rules.push_back(f.rule);
    }
    return rules;
}

void ShareLocalSpans(std::vector<std::pair<size_t, size_t>> spans)
{
    std::sort(spans.begin(), spans.end());
    if (spans != g_sharedSpans) {
        g_sharedSpans = std::move(spans);
        g_dirty = true;
    }
}

std::vector<Finding> LocalFindingsAt(size_t begin, size_t end)
{
    MakeOpenList();
    std::vector<Finding> at;
    for (const Finding& f : g_shared)
        if (f.begin == begin && f.end == end)
            at.push_back(f);
    return at;
}

void IgnoreLocalFindingsAt(size_t begin, size_t end)
{
    for (const Finding& f : LocalFindingsAt(begin, end))
        IgnoreFinding(f);
}

void IgnoreFinding(const Finding& f)
{
    if (!f.placed || IsIgnored(f))
        return;
    g_ignored.push_back(f);
    ++g_ignoredGeneration;
    g_dirty = true;
}

void UnignoreFinding(const Finding& f)
{
    g_ignored.erase(std::remove_if(g_ignored.begin(), g_ignored.end(),
                                   [&](const Finding& i) { return SameFinding(i, f); }),
                    g_ignored.end());
    ++g_ignoredGeneration;
    g_dirty = true;
}

bool IsIgnored(const Finding& f)
{
    return f.placed && std::any_of(g_ignored.begin(), g_ignored.end(),
                                   [&](const Finding& i) { return SameFinding(i, f); });
}

std::vector<IgnoredFinding> IgnoredFindings()
{
    std::vector<IgnoredFinding> list;
    for (const Finding& f : g_ignored)
        list.push_back({SourceName(f.source), f.rule, f.begin, f.end, f.expected});
    return list;
}

unsigned IgnoredGeneration()
{
    return g_ignoredGeneration;
}

void RestoreIgnoredFindings(const std::vector<IgnoredFinding>& ignored)
{
    g_restoredIgnored = ignored;
}

const std::vector<TextMark>& LocalCheckMarks()
{
    MakeOpenList();
    return g_marks;
}

void DrawLocalCheckItems()
{
    DrawItems(true);
}

float LocalCheckSectionHeight(float height)
{
    return g_sectionOpen ? std::max(height * 0.35f, ImGui::GetFrameHeightWithSpacing() * 3.0f)
                         : ImGui::GetFrameHeightWithSpacing();
}

void DrawLocalCheckSection(float height)
{
    MakeOpenList();
    char label[96];
    snprintf(label, sizeof label, kLocalChecksHeadingFormat, static_cast<int>(g_open.size()));
    std::string id = std::string(label) + "###localchecks";
    // Closed at first: the advice keeps the pane; the heading shows the count, the editor the marks.
    g_sectionOpen = ImGui::CollapsingHeader(id.c_str());
    if (!g_sectionOpen)
        return;
    // What is left of `height` after the spacing above the header, the header and the spacing under it.
    float list = height - ImGui::GetFrameHeightWithSpacing() - ImGui::GetStyle().ItemSpacing.y;
    ImGui::BeginChild("##localchecks", ImVec2(-FLT_MIN, list), ImGuiChildFlags_Borders);
    DrawItems(false);
    ImGui::EndChild();
}

void HighlightLocalFinding(int index)
{
    MakeOpenList();
    g_highlight = index >= 0 && static_cast<size_t>(index) < g_open.size() ? index : -1;
    g_scrollToHighlight = g_highlight >= 0;
}

void DrawLocalCheckCard(const TextViewResult& editor)
{
    MakeOpenList();
    int hovered = editor.hoveredMark - kLintMarkBase;
    if (editor.hoveredMark >= kLintMarkBase && static_cast<size_t>(hovered) < g_open.size() && hovered != g_card) {
        g_card = hovered;
        g_cardPos = editor.hoveredMarkPos;
    }
    if (g_card < 0 || static_cast<size_t>(g_card) >= g_open.size())
        return;
    int fix = -1, ignore = -1;
    BeginItemCard("##lint_card", g_cardPos);
    DrawItem(static_cast<size_t>(g_card), true, &fix, &ignore);
    bool keep = EndItemCard() || hovered == g_card;
    if (!keep)
        g_card = -1;
    TakeAction(fix, ignore);
}

// How a dictionary file read at the last whole check: its error, or nothing when it loaded or was not read yet.
static void DrawDictionaryStatus(const std::string& path)
{
    for (const DictionaryStatus& file : g_dictionaryStatus)
        if (file.path == path && !file.error.empty())
            DrawDictionaryError(file.error);
}

// The dictionaries: those added (with 外す), the prh.yml beside the manuscript, and a field to add one by its path.
static void DrawDictionarySettings()
{
    ImGui::SeparatorText(kDictionariesHeading);
    int removed = -1;
    for (size_t i = 0; i < g_draftDictionaries.size(); ++i) {
        if (ImGui::SmallButton((std::string(kDictionaryRemoveButton) + "##dict" + std::to_string(i)).c_str()))
            removed = static_cast<int>(i);
        ImGui::SameLine();
        ImGui::TextWrapped("%s", g_draftDictionaries[i].c_str());
        DrawDictionaryStatus(g_draftDictionaries[i]);
    }
    if (removed >= 0)
        g_draftDictionaries.erase(g_draftDictionaries.begin() + removed);
    for (const DictionaryStatus& file : g_dictionaryStatus)
        if (file.beside && file.read) {
            ImGui::TextDisabled("%s", kDictionaryBesideLabel);
            ImGui::TextWrapped("%s", file.path.c_str());
            DrawDictionaryStatus(file.path);
        }
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetNextItemWidth(-(ImGui::CalcTextSize(kDictionaryAddButton, nullptr, true).x + style.FramePadding.x * 2.0f +
                              style.ItemSpacing.x));
    bool entered = ImGui::InputTextWithHint("##dictpath", kDictionaryPathHint, g_dictionaryPath,
                                            sizeof g_dictionaryPath, ImGuiInputTextFlags_EnterReturnsTrue);
    static bool keepInView = false; // the field, after the list grew over it
    if (keepInView)
        ImGui::SetScrollHereY(1.0f);
    keepInView = false;
    ImGui::SameLine();
    std::string path = g_dictionaryPath;
    ImGui::BeginDisabled(path.empty());
    if ((ImGui::Button(kDictionaryAddButton) || entered) && !path.empty()) {
        std::error_code ec;
        std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::u8path(path), ec);
        path = ec ? path : absolute.lexically_normal().u8string();
        if (std::find(g_draftDictionaries.begin(), g_draftDictionaries.end(), path) == g_draftDictionaries.end())
            g_draftDictionaries.push_back(path);
        g_dictionaryPath[0] = '\0';
        keepInView = true;
    }
    ImGui::EndDisabled();
}

void DrawLintSettings(bool appearing)
{
    const std::vector<LintRuleInfo>& rules = LintRules();
    if (appearing || g_draft.on.size() != rules.size()) {
        g_draft = g_lintSettings;
        g_draftDictionaries = g_dictionaryFiles;
    }
    // Closed at first: the dialog keeps its size for the key and the model.
    if (!ImGui::CollapsingHeader(kLocalChecksSettingsHeading))
        return;
    ImGui::BeginChild("##lintrules", ImVec2(ImGui::GetFontSize() * 26.0f, ImGui::GetFrameHeightWithSpacing() * 5.0f),
                      ImGuiChildFlags_Borders);
    for (size_t i = 0; i < rules.size(); ++i) {
        bool on = g_draft.on[i];
        if (ImGui::Checkbox((std::string(rules[i].name) + "##rule." + rules[i].id).c_str(), &on))
            g_draft.on[i] = on;
        if (rules[i].choices && on) {
            ImGui::SameLine();
            ImGui::SetNextItemWidth(ImGui::GetFontSize() * 8.0f);
            ImGui::Combo((std::string("##rule.choice.") + rules[i].id).c_str(), &g_draft.number[i],
                         rules[i].choiceNames);
        }
        if (rules[i].defaultNumber > 0 && on) {
            ImGui::SameLine();
            ImGui::SetNextItemWidth(ImGui::GetFontSize() * 6.0f);
            int number = g_draft.number[i];
            if (ImGui::InputInt((std::string("##rule.number.") + rules[i].id).c_str(), &number))
                g_draft.number[i] = std::max(1, number);
        }
    }
    DrawDictionarySettings(); // in the same scrolling list: the dialog must stay within the window
    ImGui::EndChild();
}

void CommitLintSettingsDraft()
{
    if (g_draft.on.size() != LintRules().size() ||
        (g_draft.on == g_lintSettings.on && g_draft.number == g_lintSettings.number &&
         g_draftDictionaries == g_dictionaryFiles))
        return;
    g_lintSettings = g_draft;
    g_dictionaryFiles = g_draftDictionaries;
    ImGui::MarkIniSettingsDirty();
    RestartLocalChecks();
}

bool ReadLintSettingLine(const char* line)
{
    if (std::strncmp(line, "Dict=", 5) == 0) {
        std::string path = line + 5;
        bool known = std::find(g_dictionaryFiles.begin(), g_dictionaryFiles.end(), path) != g_dictionaryFiles.end();
        if (!path.empty() && !known)
            g_dictionaryFiles.push_back(path);
        return true;
    }
    if (std::strncmp(line, "Rule.", 5) != 0)
        return false;
    std::string error;
    ParseLintRuleSetting(line, &g_lintSettings, &error); // a line it cannot read leaves the rule as it was
    return true;
}

std::string LintSettingLines()
{
    static const LintSettings defaults = DefaultLintSettings();
    std::string lines;
    for (size_t i = 0; i < LintRules().size(); ++i) {
        std::string value = FormatLintRuleSetting(g_lintSettings, static_cast<int>(i));
        if (value != FormatLintRuleSetting(defaults, static_cast<int>(i)))
            lines += std::string("Rule.") + LintRules()[i].id + "=" + value + "\n";
    }
    for (const std::string& path : g_dictionaryFiles)
        lines += "Dict=" + path + "\n";
    return lines;
}
