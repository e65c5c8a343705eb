#include "local_findings.h"

#include "manuscript_files.h"
#include "screen/leaves/item_card.h"
#include "screen/leaves/texts.h"
#include "screen/state/check_worker.h"
#include "screen/state/lint_job.h"

#include "text/finding_context.h"
#include "text/lint/dictionary.h"
#include "screen/state/screen_state.h"


#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

static LocalCheckPane& Local()
{
    return CurrentScreen().local;
}

namespace {

// A whole text pasted or opened is checked on the worker; the paragraphs of a smaller change on the UI thread.
constexpr size_t kParagraphCheckLimit = 4 * 1024;
constexpr long kParagraphsCheckedHere = 4;

const char* SourceName(FindingSource source)
{
    return source == FindingSource::Local ? "local" : "ai";
}

// A restored draft's findings set aside, where its text is still what they expect.
void TakeRestoredIgnored(const std::string& text)
{
    for (const IgnoredFinding& i : Local().restoredIgnored)
        RestoreIgnored(Local().ignores, text, i.source == "local" ? FindingSource::Local : FindingSource::Suggestion,
                       i.rule, i.begin, i.end, i.expected);
    Local().restoredIgnored.clear();
    ++Local().ignores.generation;
    Local().dirty = true;
}

bool ByPosition(const Finding& a, const Finding& b)
{
    return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
}

void StartWholeCheck()
{
    if (Local().whole) {
        Local().restart = true;
        return;
    }
    std::vector<DictionaryStatus> files;
    for (const std::string& path : CurrentScreen().prefs.dictionaries)
        files.push_back({path, false, false, ""});
    if (!ManuscriptPath().empty()) {
        std::string beside = (std::filesystem::u8path(ManuscriptPath()).parent_path() / "prh.yml").u8string();
        const std::vector<std::string>& added = CurrentScreen().prefs.dictionaries;
        if (std::find(added.begin(), added.end(), beside) == added.end())
            files.push_back({beside, true, false, ""});
    }
    CurrentScreen().prefs.lint.markdown = IsMarkdownFileName(ManuscriptPath()); // a .md file is Markdown whatever it holds
    // From the text the editor holds now: where the edits it reports from now on start.
    Local().whole = StartLintJob(ManuscriptView().doc.text, CurrentScreen().prefs.lint, std::move(files));
    Local().editedSinceWhole = false;
    Local().tallyBehind = false;
    Local().wholeQuiet = Local().nextWholeQuiet;
    Local().nextWholeQuiet = false;
}

// Text put in by `change` may hold the first code fence or directive: the paragraph checks look for them again.
void NoteLintMarks(const TextChange& change)
{
    const std::string& now = ManuscriptView().doc.text;
    if (!Local().tally.mayHoldMarks && change.begin <= change.newEnd && change.newEnd <= now.size() &&
        MayHoldLintMarks(std::string_view(now).substr(change.begin, change.newEnd - change.begin)))
        Local().tally.mayHoldMarks = true;
}

// The team's dictionaries as the last whole check read them (none before it ends).
const Dictionary* LocalDictionary()
{
    if (!Local().dictionary)
        Local().dictionary = std::make_shared<Dictionary>();
    return Local().dictionary.get();
}

static bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Whether a finding is listed: its rule still on, not set aside, the text at it still what the rule saw.
bool Listed(const Finding& f, const std::string& text)
{
    int rule = FindLintRule(f.rule); // switched off since the check ran: not listed
    return IsListed(f, text, Local().ignores, rule < 0 || CurrentScreen().prefs.lint.on[rule]);
}

// Adds `f` (in text order) to the items, one per span; a span an open suggestion holds goes to `shared`.
void AddItem(const Finding& f, std::vector<Finding>& open, std::vector<std::vector<Finding>>& also,
             std::vector<Finding>& shared)
{
    AddFindingItem(f, Local().sharedSpans, open, also, shared);
}

// The chips' counts of the rules naming items [from, to) of `open` grow by `step`.
void CountRules(const std::vector<Finding>& open, const std::vector<std::vector<Finding>>& also, size_t from,
                size_t to, int step)
{
    Local().ruleCounts.resize(LintRules().size() + 1, 0); // the last: rules not in the table
    CountItemRules(Local().ruleCounts, open, also, from, to, step,
                   [](const std::string& rule) { return FindLintRule(rule); });
}

// The marks, from the items.
void MakeMarks()
{
    LocalCheckPane& local = Local();
    ++CurrentScreen().marksGeneration;
    local.marks.resize(local.open.size());
    for (size_t i = 0; i < local.open.size(); ++i) {
        TextMark& mark = local.marks[i];
        mark = TextMark();
        mark.begin = local.open[i].begin;
        mark.end = local.open[i].end;
        mark.underline = kLintColour;
        mark.dotted = true;
        mark.id = kLintMarkBase + static_cast<int>(i);
    }
}

// The list after `change`, whose findings in text[from, to] were checked again: only the items there are made anew;
// those after it move along, their paragraphs counted again from the last item before it.
void FollowList(const TextChange& change, size_t from, size_t to)
{
    LocalCheckPane& local = Local();
    const std::string& text = ManuscriptView().doc.text;
    auto touched = [&](const Finding& f) { return f.end > change.begin && f.begin < change.oldEnd; };
    // The items to make anew: those the change touched or whose place was checked again, one stretch of the list.
    size_t lo = local.open.size(), hi = 0;
    std::vector<char>& anew = local.scratch;
    anew.assign(local.open.size(), 0);
    for (size_t i = 0; i < local.open.size(); ++i) {
        Finding& f = local.open[i];
        bool gone = touched(f);
        FollowChange(f, change);
        for (Finding& other : local.also[i])
            FollowChange(other, change);
        if (gone || (f.begin >= from && f.begin <= to)) {
            anew[i] = 1;
            lo = std::min(lo, i);
            hi = i + 1;
        }
    }
    if (lo > hi) // none: the stretch's items go in where its place is
        lo = hi = static_cast<size_t>(std::lower_bound(local.open.begin(), local.open.end(), from,
                                                       [](const Finding& f, size_t at) { return f.begin < at; }) -
                                      local.open.begin());
    if (std::count(anew.begin() + lo, anew.begin() + hi, 0) > 0) {
        local.dirty = true; // not one stretch of the list (a finding across paragraphs): made whole
        MakeLocalList();
        return;
    }
    std::vector<Finding> shared;
    for (Finding& f : local.shared)
        if (!touched(f)) {
            FollowChange(f, change);
            if (f.begin < from || f.begin > to)
                shared.push_back(std::move(f));
        }
    // The stretch's items, from the findings there now.
    std::vector<Finding> fresh;
    std::vector<std::vector<Finding>> freshAlso;
    auto first = std::lower_bound(local.all.begin(), local.all.end(), from,
                                  [](const Finding& f, size_t at) { return f.begin < at; });
    for (auto it = first; it != local.all.end() && it->begin <= to; ++it)
        if (Listed(*it, text))
            AddItem(*it, fresh, freshAlso, shared);
    // Paragraphs: counted from the last item before the stretch; those after it move by as many as the stretch's did.
    size_t at = lo > 0 ? std::min(local.open[lo - 1].begin, text.size()) : 0;
    int paragraph = lo > 0 ? local.paragraphs[lo - 1] : 1;
    std::vector<int> freshParagraphs;
    for (const Finding& f : fresh) {
        size_t until = std::max(at, std::min(f.begin, text.size()));
        paragraph += static_cast<int>(std::count(text.begin() + at, text.begin() + until, '\n'));
        at = until;
        freshParagraphs.push_back(paragraph);
    }
    if (hi < local.open.size()) {
        size_t until = std::max(at, std::min(local.open[hi].begin, text.size()));
        int moved = paragraph + static_cast<int>(std::count(text.begin() + at, text.begin() + until, '\n')) -
                    local.paragraphs[hi];
        for (size_t i = hi; i < local.paragraphs.size(); ++i)
            local.paragraphs[i] += moved;
    }
    CountRules(local.open, local.also, lo, hi, -1);
    CountRules(fresh, freshAlso, 0, fresh.size(), 1);
    auto replace = [&](auto& list, auto& with) { ReplaceStretch(list, lo, hi, with); };
    replace(local.open, fresh);
    replace(local.also, freshAlso);
    replace(local.paragraphs, freshParagraphs);
    std::vector<float> heights(fresh.size(), 0.0f);
    replace(local.itemHeights, heights);
    local.shared = std::move(shared);
    local.card = local.highlight = -1;
    MakeMarks();
}

// Local().all belonged to the text before `change` (all of one frame's edits, or all since the text a whole check
// ran on); makes it belong to the manuscript as it is now. Only the paragraphs the change touched are checked again,
// and the list follows them there (made whole again only when something else changed it too).
void FollowManuscript(const TextChange& change)
{
    LocalCheckPane& local = Local();
    const std::string& now = ManuscriptView().doc.text;
    size_t begin = change.begin, newEnd = change.newEnd;
    bool listCurrent = !local.dirty;
    bool whole = newEnd - begin > kParagraphCheckLimit ||
                 std::count(now.begin() + begin, now.begin() + newEnd, '\n') > kParagraphsCheckedHere;
    // The touched findings from the start of the first paragraph checked again on lie in it once followed (at or
    // before the change's start), so its stretch below replaces them.
    size_t firstParagraph = std::string::npos, firstEnd;
    if (!whole)
        LintParagraphRange(now, begin, &firstParagraph, &firstEnd);
    FollowFindingList(local.all, change, firstParagraph);
    // The spans an open suggestion holds move with the same edit (the suggestions follow it too).
    std::vector<std::pair<size_t, size_t>> spans;
    for (auto span : local.sharedSpans) {
        Finding f;
        f.placed = true;
        f.begin = span.first;
        f.end = span.second;
        if (f.end > change.begin && f.begin < change.oldEnd)
            continue;
        FollowChange(f, change);
        spans.emplace_back(f.begin, f.end);
    }
    local.sharedSpans = std::move(spans);
    if (whole) {
        local.dirty = true;
        StartWholeCheck();
        return;
    }
    // Each paragraph the change touched, checked again on its own; its findings go in at their place.
    size_t from = std::string::npos, to = 0;
    for (size_t at = begin;;) {
        size_t pb, pe;
        LintParagraphRange(now, at, &pb, &pe);
        from = std::min(from, pb);
        to = std::max(to, pe);
        std::vector<LintFinding> lint = LintParagraph(now, at, CurrentScreen().prefs.lint, local.tally, &local.words);
        if (CurrentScreen().prefs.lint.on[FindLintRule("dict")]) {
            std::vector<LintFinding> team = CheckDictionaryParagraph(*LocalDictionary(), now, pb, pe); // directives honoured
            lint.insert(lint.end(), team.begin(), team.end());
            LintYieldToDictionary(&lint); // as the whole check does
        }
        std::vector<Finding> found;
        for (const LintFinding& f : lint)
            found.push_back(FindingOf(now, f));
        std::stable_sort(found.begin(), found.end(), ByPosition);
        // The paragraph's findings, one stretch of the sorted list, become the ones found now.
        auto byBegin = [](const Finding& f, size_t at) { return f.begin < at; };
        size_t first = std::lower_bound(local.all.begin(), local.all.end(), pb, byBegin) - local.all.begin();
        size_t last = std::lower_bound(local.all.begin() + first, local.all.end(), pe + 1, byBegin) - local.all.begin();
        ReplaceStretch(local.all, first, last, found);
        if (pe >= newEnd || pe >= now.size())
            break;
        at = pe + 1;
    }
    if (listCurrent)
        FollowList(change, from, to);
    else
        local.dirty = true;
}

} // namespace

void MakeLocalList()
{
    LocalCheckPane& local = Local();
    if (!local.dirty)
        return;
    local.dirty = false;
    local.card = local.highlight = -1;
    local.open.clear();
    local.also.clear();
    local.shared.clear();
    const std::string& text = ManuscriptView().doc.text;
    for (const Finding& f : local.all)
        if (Listed(f, text))
            AddItem(f, local.open, local.also, local.shared);
    local.ruleCounts.assign(LintRules().size() + 1, 0);
    CountRules(local.open, local.also, 0, local.open.size(), 1);
    MakeMarks();
    local.itemHeights.resize(local.open.size(), 0.0f);
    // The list is grouped by paragraph: the findings are in text order, so one pass counts the line breaks.
    local.paragraphs.clear();
    LineCounter counter;
    for (const Finding& f : local.open)
        local.paragraphs.push_back(LineAt(counter, text, f.begin));
}

// One guarded replacement for all of `which` (those with a fix), as one undo step.
void FixLocalFindings(const std::vector<size_t>& which)
{
    std::vector<size_t> fixable;
    for (size_t i : which)
        if (Local().open[i].hasFix)
            fixable.push_back(i);
    ApplyPlan plan = PlanApply(Local().open, fixable, ManuscriptView().doc.text);
    if (!plan.edits.empty())
        TextViewReplace(ManuscriptView(), g_textBuffer, plan.edits);
    Local().fixNote = which.size() > 1 || !plan.skipped.empty() ? AppliedNote(Local().open, plan) : std::string();
    Local().fixNoteVersion = ManuscriptView().doc.version;
}

// The flagged text, cut short when long (a whole sentence, say).
std::string FindingExcerpt(const Finding& f)
{
    size_t cut = std::min<size_t>(f.expected.size(), 90);
    while (cut < f.expected.size() && IsContinuationByte(f.expected[cut]))
        ++cut;
    return f.expected.substr(0, cut) + (cut < f.expected.size() ? "…" : "");
}



void FixOrIgnoreLocal(int fix, int ignore)
{
    if (fix >= 0)
        FixLocalFindings({static_cast<size_t>(fix)});
    if (ignore >= 0) {
        IgnoreFinding(Local().open[ignore]);
        for (const Finding& f : Local().also[ignore])
            IgnoreFinding(f);
    }
}
static double SecondsSinceLastEdit()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Local().lastEdit).count();
}

void UpdateLocalChecks()
{
    // The edits since the last frame, as the editor reports them: no copy of the text is kept to compare with.
    const TextViewState& view = ManuscriptView();
    TextChange change;
    bool lost = false;
    bool changed = TextViewChangesSince(view, Local().seenVersion, change, lost);
    Local().seenVersion = view.doc.version;
    if (lost) // (not while frames come as they do) start over
        ResetLocalChecks();
    if (changed) {
        FollowIgnored(Local().ignores, change);
        NoteLintMarks(change);
    }
    if (!Local().restoredIgnored.empty() && view.started)
        TakeRestoredIgnored(view.doc.text);
    if (changed) {
        if (Local().whole && Local().editedSinceWhole)
            MergeTextChange(Local().sinceWhole, change);
        else if (Local().whole)
            Local().sinceWhole = change;
        Local().editedSinceWhole = Local().editedSinceWhole || Local().whole != nullptr;
    }
    if (ManuscriptPath() != Local().seenManuscriptPath) { // another file opened or saved as: its folder's prh.yml
        Local().seenManuscriptPath = ManuscriptPath();
        Local().restart = Local().restart || Local().started;
    }
    if (!Local().started) {
        Local().started = true;
        Local().all.clear();
        Local().dirty = true;
        StartWholeCheck();
        return;
    }
    // A check started because typing paused is taken when the writer is not typing nor has a card open: its whole
    // new list is made in a frame of its own, never in a keystroke's, and never closes the card under the pointer.
    bool typing = Local().wholeQuiet &&
                  (changed || Local().card >= 0 || SecondsSinceLastEdit() < kQuietWholeTakenAfterSeconds);
    if (Local().whole && Local().whole->done && !typing) {
        // Its findings belong to the text it started from: they follow all the edits since, not just this frame's.
        Local().all = std::move(Local().whole->findings);
        Local().tally = Local().whole->tally;
        if (Local().editedSinceWhole)
            NoteLintMarks(Local().sinceWhole); // its text is the one before those edits
        Local().dictionary = Local().whole->dictionary;
        Local().dictionaryStatus = std::move(Local().whole->dictionaries);
        if (!Local().whole->wordsNotice.empty())
            Local().wordsNotice = Local().whole->wordsNotice;
        Local().whole.reset();
        Local().dirty = true;
        changed = Local().editedSinceWhole;
        change = Local().sinceWhole;
    }
    // Typed paragraphs were weighed against the tally of the last whole check: once the typing pauses, the whole
    // text is checked again on the worker, so the manuscript-wide rules (the style's mix, the period, spellings)
    // see what was typed. It starts in a frame without an edit (the frame loop wakes for it); the list stays as it is
    // meanwhile.
    if (!changed && Local().tallyBehind && !Local().whole && !Local().restart && SecondsUntilWholeLocalCheck() == 0.0) {
        Local().nextWholeQuiet = true;
        StartWholeCheck();
        return;
    }
    if (Local().restart && !Local().whole) { // the findings there are keep their places until the new check ends
        Local().restart = false;
        if (changed)
            FollowFindingList(Local().all, change);
        Local().dirty = true;
        StartWholeCheck();
        return;
    }
    if (changed) {
        FollowManuscript(change); // paragraph by paragraph
        Local().tallyBehind = true;
        Local().lastEdit = std::chrono::steady_clock::now();
    }
}

double SecondsUntilWholeLocalCheck()
{
    if (Local().whole && Local().whole->done && Local().wholeQuiet) // its result, to be taken (a card closing is input)
        return Local().card >= 0 ? -1.0 : std::max(0.0, kQuietWholeTakenAfterSeconds - SecondsSinceLastEdit());
    if (!Local().tallyBehind || Local().whole)
        return -1.0;
    return std::max(0.0, kWholeCheckAfterPauseSeconds - SecondsSinceLastEdit());
}

void RestartLocalChecks()
{
    Local().restart = true;
    Local().dirty = true;
}

void ResetLocalChecks()
{
    Local().whole.reset(); // a check still running on the worker is left to end on its own
    Local().tally.mayHoldMarks = true; // what changed is not known
    Local().restart = false;
    Local().all.clear();
    ClearIgnored(Local().ignores);
    Local().restoredIgnored.clear();
    Local().started = false;
    Local().dirty = true;
}

bool LocalCheckRunning()
{
    return Local().whole != nullptr;
}

const std::vector<Finding>& LocalFindings()
{
    MakeLocalList();
    return Local().open;
}

std::vector<std::string> LocalFindingRules(size_t index)
{
    MakeLocalList();
    std::vector<std::string> rules;
    if (index < Local().open.size()) {
        rules.push_back(Local().open[index].rule);
        for (const Finding& f : Local().also[index])
            rules.push_back(f.rule);
    }
    return rules;
}

void ShareLocalSpans(std::vector<std::pair<size_t, size_t>> spans)
{
    std::sort(spans.begin(), spans.end());
    if (spans != Local().sharedSpans) {
        Local().sharedSpans = std::move(spans);
        Local().dirty = true;
    }
}

std::vector<Finding> LocalFindingsAt(size_t begin, size_t end)
{
    MakeLocalList();
    std::vector<Finding> at;
    for (const Finding& f : Local().shared)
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
    Ignore(Local().ignores, f);
    Local().dirty = true;
}

void UnignoreFinding(const Finding& f)
{
    Unignore(Local().ignores, f);
    Local().dirty = true;
}

bool IsIgnored(const Finding& f)
{
    return IsIgnored(Local().ignores, f);
}

std::vector<IgnoredFinding> IgnoredFindings()
{
    std::vector<IgnoredFinding> list;
    for (const Finding& f : Local().ignores.ignored)
        list.push_back({SourceName(f.source), f.rule, f.begin, f.end, f.expected});
    return list;
}

unsigned IgnoredGeneration()
{
    return Local().ignores.generation;
}

void RestoreIgnoredFindings(const std::vector<IgnoredFinding>& ignored)
{
    Local().restoredIgnored = ignored;
}

const std::vector<TextMark>& LocalCheckMarks()
{
    MakeLocalList();
    return Local().marks;
}

void HighlightLocalFinding(int index)
{
    MakeLocalList();
    Local().highlight = index >= 0 && static_cast<size_t>(index) < Local().open.size() ? index : -1;
    Local().scrollToHighlight = Local().highlight >= 0;
}

void CommitLintSettingsDraft()
{
    if (CurrentScreen().settings.lintDraft.on.size() != LintRules().size() ||
        (CurrentScreen().settings.lintDraft.on == CurrentScreen().prefs.lint.on && CurrentScreen().settings.lintDraft.number == CurrentScreen().prefs.lint.number &&
         CurrentScreen().settings.dictionariesDraft == CurrentScreen().prefs.dictionaries))
        return;
    CurrentScreen().prefs.lint = CurrentScreen().settings.lintDraft;
    CurrentScreen().prefs.dictionaries = CurrentScreen().settings.dictionariesDraft;
    ImGui::MarkIniSettingsDirty();
    RestartLocalChecks();
}
