#include "findings.h"

#include "lint.h"
#include "locate.h"

#include <algorithm>

const char kFindingNotFoundText[] = "本文中に見つかりません";
const char kFindingStaleText[] = "本文のその箇所が変わったため適用できません";
const char kFindingOverlapText[] = "ほかの指摘と範囲が重なるため適用していません";
const char kFindingNoFixText[] = "置き換える文がないため適用できません";
const char kFindingControlText[] = "置き換える文に制御文字が含まれているため適用できません";
const char kFindingAppliedText[] = "適用済みです";
const char kFindingIgnoredText[] = "無視しています";

Finding MakeSuggestionFinding(const std::string& category, const std::string& original,
                              const std::string& replacement, const std::string& reason, bool applicable)
{
    Finding f;
    f.source = FindingSource::Suggestion;
    f.rule = category;
    f.message = reason;
    f.original = original;
    f.replacement = replacement;
    f.hasFix = applicable;
    return f;
}

Finding MakeLocalFinding(const std::string& text, const char* rule, size_t begin, size_t end,
                         const std::string& message, bool hasFix, const std::string& fix)
{
    Finding f;
    f.source = FindingSource::Local;
    f.rule = rule;
    f.message = message;
    end = std::min(end, text.size());
    begin = std::min(begin, end);
    f.original = text.substr(begin, end - begin);
    f.replacement = fix;
    f.hasFix = hasFix;
    PlaceFinding(f, text, begin, end);
    return f;
}

void FollowSuggestionList(std::vector<Finding>& findings, const std::string& text,
                          const std::vector<Suggestion>& suggestions, const std::vector<Located>& located)
{
    for (size_t i = findings.size(); i < suggestions.size(); ++i) {
        const Suggestion& s = suggestions[i];
        findings.push_back(MakeSuggestionFinding(s.category, s.original, s.replacement, s.reason, s.applicable));
    }
    for (size_t i = 0; i < findings.size() && i < located.size(); ++i) {
        if (!located[i].found)
            continue;
        FindingState state = StateOf(findings[i], text);
        if (state == FindingState::Stale || state == FindingState::NotFound)
            PlaceFinding(findings[i], text, located[i].begin, located[i].end);
    }
}

std::vector<Finding> SuggestionFindings(const std::string& text, const std::vector<Suggestion>& suggestions,
                                        const std::vector<Located>& located)
{
    std::vector<Finding> findings;
    FollowSuggestionList(findings, text, suggestions, located);
    return findings;
}

Finding FindingOf(const std::string& text, const LintFinding& lint)
{
    return MakeLocalFinding(text, lint.rule, lint.begin, lint.end, lint.message, lint.hasFix, lint.fix);
}

// Bytes outside white space in text[0, end).
static size_t Solid(const std::string& text, size_t end)
{
    size_t count = 0;
    for (size_t i = 0; i < end;) {
        size_t n = WhiteSpaceAt(text, i);
        count += n == 0;
        i += n == 0 ? 1 : n;
    }
    return count;
}

// Where the k-th byte outside white space stands in `text`.
static size_t SolidByte(const std::string& text, size_t k)
{
    for (size_t i = 0; i < text.size();) {
        size_t n = WhiteSpaceAt(text, i);
        if (n == 0 && k-- == 0)
            return i;
        i += n == 0 ? 1 : n;
    }
    return text.size();
}

static bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

static std::string KeepingLineBreaks(const std::string& span, const std::string& original,
                                     const std::string& replacement);

static bool HasLineBreak(const std::string& text, size_t begin, size_t end)
{
    return std::find_if(text.begin() + begin, text.begin() + end, [](char c) { return c == '\n' || c == '\r'; }) !=
           text.begin() + end;
}

// `span` without the runs of spaces and tabs that `original` lacks (same bytes outside white space in both): the
// replacement's spacing holds there. Line breaks are the writer's structure and stay.
static std::string WithoutStraySpaces(const std::string& span, const std::string& original)
{
    std::string kept;
    size_t j = 0; // in `original`, right after the byte outside white space that matched the last one of `span`
    for (size_t i = 0; i < span.size();) {
        if (WhiteSpaceAt(span, i) == 0) {
            while (j < original.size() && WhiteSpaceAt(original, j) > 0)
                j += WhiteSpaceAt(original, j);
            kept += span[i++];
            ++j;
            continue;
        }
        size_t end = i;
        while (end < span.size() && WhiteSpaceAt(span, end) > 0)
            end += WhiteSpaceAt(span, end);
        if ((j < original.size() && WhiteSpaceAt(original, j) > 0) || HasLineBreak(span, i, end))
            kept.append(span, i, end - i);
        i = end;
    }
    return kept;
}

std::string FixedText(const std::string& span, const std::string& original, const std::string& replacement)
{
    if (span == original || Solid(span, span.size()) != Solid(original, original.size()))
        return replacement;
    return KeepingLineBreaks(WithoutStraySpaces(span, original), original, replacement);
}

// FixedText for a span whose white space runs, where the original has none, all hold a line break.
static std::string KeepingLineBreaks(const std::string& span, const std::string& original,
                                     const std::string& replacement)
{
    if (span == original)
        return replacement;
    // What the replacement changes in the original: between their common start and their common end.
    size_t limit = std::min(original.size(), replacement.size());
    size_t prefix = std::mismatch(original.begin(), original.begin() + limit, replacement.begin()).first -
                    original.begin();
    while (prefix > 0 && prefix < original.size() && IsContinuation(original[prefix]))
        --prefix;
    size_t suffix = 0;
    while (suffix < limit - prefix &&
           original[original.size() - 1 - suffix] == replacement[replacement.size() - 1 - suffix])
        ++suffix;
    while (suffix > 0 && IsContinuation(original[original.size() - suffix]))
        --suffix;
    // The same stretch in the span. White space the original has at the stretch's ends is the span's own run
    // there; white space only the span has stays outside the stretch.
    size_t end = original.size() - suffix;
    size_t first = Solid(original, prefix), last = Solid(original, end);
    auto runStart = [&](size_t k) { return k == 0 ? 0 : SolidByte(span, k - 1) + 1; };
    size_t from, to;
    if (prefix == end) {
        from = to = runStart(first); // an insertion: right after the character before it
    } else {
        from = WhiteSpaceAt(original, prefix) ? runStart(first) : SolidByte(span, first);
        bool spaceBefore = WhiteSpaceAt(original, end - 1) || (end >= 3 && WhiteSpaceAt(original, end - 3) == 3);
        to = spaceBefore ? SolidByte(span, last) : runStart(last);
    }
    return span.substr(0, from) + replacement.substr(prefix, replacement.size() - suffix - prefix) +
           span.substr(to);
}

void PlaceFinding(Finding& f, const std::string& text, size_t begin, size_t end)
{
    f.placed = true;
    f.begin = begin;
    f.end = end;
    f.expected = text.substr(begin, end - begin);
    f.fixed = f.hasFix ? FixedText(f.expected, f.original, f.replacement) : std::string();
    f.damaged = false;
}

void FollowChange(Finding& f, const TextChange& c)
{
    if (!f.placed)
        return;
    // Most edits are far from most findings: after it, or wholly before it.
    if (c.begin > f.end)
        return;
    if (c.oldEnd < f.begin) {
        f.begin = f.begin - c.oldEnd + c.newEnd;
        f.end = f.end - c.oldEnd + c.newEnd;
        return;
    }
    bool insertion = c.begin == c.oldEnd;
    if (insertion && c.newEnd == c.begin)
        return; // nothing changed
    // Lost with nothing left (its text, or its place, taken): edits right beside it are taken back first, on undo,
    // and then its own stretch comes back.
    if (f.damaged && f.lost && f.begin == f.end && (c.oldEnd == f.begin || c.begin == f.begin)) {
        size_t from = c.oldEnd - c.begin, to = c.newEnd - c.begin;
        const Finding::Beside* last = f.besides ? &f.beside[f.besides - 1] : nullptr;
        bool undoes = last && last->from == to && last->to == from &&
                      (insertion || last->before == (c.oldEnd == f.begin));
        if (undoes) {
            if (last->before)
                f.begin = f.end = f.begin - c.oldEnd + c.newEnd;
            --f.besides;
            return;
        }
        if (!insertion) {
            if (f.besides == sizeof f.beside / sizeof f.beside[0]) {
                f.besides = 0;
                f.wasEmpty = false;
            } else {
                f.beside[f.besides++] = {c.oldEnd == f.begin, static_cast<unsigned>(from), static_cast<unsigned>(to)};
            }
            if (c.oldEnd == f.begin)
                f.begin = f.end = c.newEnd;
            return;
        }
        if (f.besides || to != f.taken || f.left != 0) {
            f.besides = 0; // put in, but not the undo of those nor of its own loss: its place is no longer known
            f.wasEmpty = false;
        }
    }
    if (c.begin <= f.end && c.oldEnd >= f.begin)
        f.besides = 0;
    // Put back right where an edit took its text from: the undo of that edit.
    bool restores = f.damaged && f.lost && c.begin == f.begin && c.newEnd - c.begin == f.taken &&
                    c.oldEnd - c.begin == f.left;
    // Exactly its span replaced: an apply, the undo of one, or the writer retyping it.
    if (c.begin == f.begin && c.oldEnd == f.end && (f.begin < f.end || f.damaged) && !restores) {
        f.end = c.newEnd;
        return;
    }
    // An empty anchor (a deletion applied, an insertion still to apply) has only its place. Text put in right there
    // as long as its own text or fix may be its own (the undo of its deletion, its insertion applied): it covers
    // that text until the findings settle. Any other is not: the anchor stays where it was, before it. Text taken
    // away right before it: it remembers how far after that stretch's start it stood.
    bool empty = f.begin == f.end && !f.damaged && !(f.expected.empty() && f.fixed.empty());
    size_t put = c.newEnd - c.begin;
    if (empty && c.begin == f.begin && insertion && put != f.expected.size() && put != f.fixed.size())
        return;
    if (empty && c.begin == f.begin && insertion) {
        f.end = c.newEnd;
        f.damaged = f.wasEmpty = true;
        f.inner = 0;
        f.lost = false;
        return;
    }
    if (empty && c.oldEnd == f.begin && c.begin < c.oldEnd && c.newEnd == c.begin) {
        f.inner = f.taken = c.oldEnd - c.begin;
        f.left = 0;
        f.begin = f.end = c.newEnd;
        f.damaged = f.wasEmpty = f.lost = true;
        return;
    }
    // Before it (text put in right at its start is not its own), or after it.
    if (!restores && c.oldEnd <= f.begin) {
        f.begin = f.begin - c.oldEnd + c.newEnd;
        f.end = f.end - c.oldEnd + c.newEnd;
        return;
    }
    if (c.begin > f.end || (c.begin == f.end && !(insertion && f.damaged)))
        return;
    // Through it: the anchor covers all the edit touched, and keeps where its own text began (or, when the edit
    // took that, where in the edit it was) for the undo that brings it back.
    // (An anchor already lost that another edit goes through no longer knows its place: no empty fix is placed.)
    bool wasEmpty = f.damaged ? f.wasEmpty && !(f.lost && !restores) : f.begin == f.end;
    size_t point = f.begin + (f.damaged ? f.inner : 0);
    bool takes = !restores && c.begin <= point && point < c.oldEnd;
    // Text put in right at the place of one that was empty is not its own either: the place stays before it.
    if (!restores && !takes && point >= c.oldEnd && !(wasEmpty && insertion && point == c.begin))
        point = point - c.oldEnd + c.newEnd;
    if (takes) {
        f.taken = c.oldEnd - c.begin;
        f.left = c.newEnd - c.begin;
    }
    f.lost = takes || (f.lost && !restores);
    f.end = f.end > c.oldEnd ? f.end - c.oldEnd + c.newEnd : c.newEnd;
    f.begin = std::min(f.begin, c.begin);
    f.inner = point - f.begin;
    f.wasEmpty = wasEmpty;
    f.damaged = true;
}

// `needle` in text[begin, end) exactly once: where; else npos.
static size_t FindOnce(const std::string& text, size_t begin, size_t end, const std::string& needle)
{
    if (needle.empty() || end - begin < needle.size())
        return std::string::npos;
    size_t at = text.find(needle, begin);
    if (at == std::string::npos || at + needle.size() > end)
        return std::string::npos;
    size_t again = text.find(needle, at + 1);
    return again != std::string::npos && again + needle.size() <= end ? std::string::npos : at;
}

// After edits: an anchor that an edit went through looks for its expected text inside its span (once, or it
// stays stale), and for its fix only where its text began: what the writer types there never reads as applied.
static void Settle(Finding& f, const std::string& text)
{
    if (!f.placed)
        return;
    f.end = std::min(f.end, text.size());
    f.begin = std::min(f.begin, f.end);
    auto at = [&](size_t begin, const std::string& what) {
        return begin + what.size() <= f.end && text.compare(begin, what.size(), what) == 0;
    };
    if (f.end - f.begin == f.expected.size() && at(f.begin, f.expected))
        return void(f.damaged = false);
    // (An empty fix matches any empty anchor: one an edit went through keeps its mark for the undo of that edit.)
    if (f.hasFix && f.end - f.begin == f.fixed.size() && at(f.begin, f.fixed) && !(f.fixed.empty() && f.damaged))
        return void(f.damaged = false);
    if (!f.damaged) { // its span retyped whole: the undo of that brings it back
        f.damaged = true;
        f.inner = 0;
        f.lost = f.wasEmpty = false;
    }
    size_t begin = FindOnce(text, f.begin, f.end, f.expected), length = f.expected.size();
    // An empty fix stands anywhere: it reads as applied only at the place of an anchor that was empty, never where
    // an edit went into the text it expects.
    bool fixHere = f.hasFix && at(f.begin + f.inner, f.fixed) && (!f.fixed.empty() || (f.wasEmpty && !f.lost));
    if (begin == std::string::npos && fixHere) {
        begin = f.begin + f.inner;
        length = f.fixed.size();
    } else if (begin == std::string::npos && f.expected.empty() && f.begin + f.inner <= f.end) {
        begin = f.begin + f.inner; // an insertion still to apply, at its place
        length = 0;
    }
    if (begin != std::string::npos) {
        f.begin = begin;
        f.end = begin + length;
        f.damaged = f.lost = false;
    }
}

bool FollowDocument(std::vector<Finding>& findings, unsigned& version, const Document& doc)
{
    if (version == doc.version)
        return true;
    if (version > doc.version || doc.version - version > doc.record.size())
        return false;
    for (size_t k = doc.record.size() - (doc.version - version); k < doc.record.size(); ++k)
        for (Finding& f : findings)
            FollowChange(f, doc.record[k]);
    for (Finding& f : findings)
        Settle(f, doc.text);
    version = doc.version;
    return true;
}

FindingState StateOf(const Finding& f, const std::string& text)
{
    if (!f.placed)
        return FindingState::NotFound;
    if (f.end > text.size() || f.begin > f.end)
        return FindingState::Stale;
    if (text.compare(f.begin, f.end - f.begin, f.expected) == 0)
        return FindingState::Open;
    // An empty fix matches any empty anchor: only one whose own deletion emptied it reads as applied.
    if (f.hasFix && text.compare(f.begin, f.end - f.begin, f.fixed) == 0 &&
        !(f.fixed.empty() && f.damaged && !f.wasEmpty))
        return FindingState::Applied;
    return FindingState::Stale;
}

bool HasControlCharacters(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = text[i];
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
            return true;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return true; // U+0080..U+009F
    }
    return false;
}

const char* WhyNotApplicable(const Finding& f, const std::string& text)
{
    if (!f.hasFix)
        return kFindingNoFixText;
    if (HasControlCharacters(f.replacement))
        return kFindingControlText;
    switch (StateOf(f, text)) {
    case FindingState::NotFound: return kFindingNotFoundText;
    case FindingState::Stale: return kFindingStaleText;
    case FindingState::Applied: return kFindingAppliedText;
    case FindingState::Ignored: return kFindingIgnoredText;
    case FindingState::Open: break;
    }
    return nullptr;
}

std::vector<size_t> AllFindings(const std::vector<Finding>& findings)
{
    std::vector<size_t> all(findings.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    return all;
}

ApplyPlan PlanApply(const std::vector<Finding>& findings, const std::vector<size_t>& which, const std::string& text)
{
    ApplyPlan plan;
    std::vector<size_t> ready;
    for (size_t i : which) {
        if (i >= findings.size())
            continue;
        if (const char* why = WhyNotApplicable(findings[i], text))
            plan.skipped.push_back({i, why});
        else
            ready.push_back(i);
    }
    std::stable_sort(ready.begin(), ready.end(),
                     [&](size_t a, size_t b) { return findings[a].begin < findings[b].begin; });
    for (size_t i : ready) {
        const Finding& f = findings[i];
        // Two at one place, or one reaching into the next, cannot both be the writer's intent.
        if (!plan.edits.empty() && (f.begin < plan.edits.back().end || f.begin == plan.edits.back().begin)) {
            plan.skipped.push_back({i, kFindingOverlapText});
            continue;
        }
        plan.edits.push_back({f.begin, f.end, f.fixed});
        plan.applied.push_back(i);
    }
    std::stable_sort(plan.skipped.begin(), plan.skipped.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return plan;
}
