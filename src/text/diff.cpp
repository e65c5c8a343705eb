#include "diff.h"

#include "utf8.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace {

// Comparing characters takes at most both lengths times the shorter. All the runs of changed lines of one diff
// together get this much: a run that would take more than is left is not compared character by character as a
// whole; its lines are paired, or it is one change (a text pasted over another has nothing to compare by them).
const size_t kMaxCharacterWork = size_t(1) << 24;

// a[a0, a1) differs from b[b0, b1): indices of elements (lines or characters).
struct Run {
    size_t a0, a1, b0, b1;
};

// The runs where two sequences differ, shortest edit script (Wu, Manber and Myers' O(NP), through dtl). False when
// what differs between the common ends would take more than `work`; else `spent` grows by what it took at most.
template <typename T>
bool DiffSequences(const std::vector<T>& a, const std::vector<T>& b, size_t work, std::vector<Run>& runs,
                   size_t* spent = nullptr)
{
    // Most edits leave most of the text alone: the common ends are not handed to the algorithm.
    size_t n = a.size(), m = b.size(), head = 0, tail = 0;
    while (head < n && head < m && a[head] == b[head])
        head++;
    while (tail < n - head && tail < m - head && a[n - 1 - tail] == b[m - 1 - tail])
        tail++;
    runs.clear();
    if (head + tail == n && head + tail == m)
        return true;
    if (head + tail == n || head + tail == m) {
        runs.push_back({head, n - tail, head, m - tail});
        return true;
    }
    size_t restA = n - head - tail, restB = m - head - tail;
    if ((restA + restB) * std::min(restA, restB) > work)
        return false;
    if (spent)
        *spent += (restA + restB) * std::min(restA, restB);
    std::vector<T> middleA(a.begin() + long(head), a.end() - long(tail));
    std::vector<T> middleB(b.begin() + long(head), b.end() - long(tail));
    dtl::Diff<T> diff(middleA, middleB);
    diff.compose();
    const auto script = diff.getSes().getSequence();
    size_t i = head, j = head;
    bool open = false;
    for (const auto& step : script) {
        if (step.second.type == dtl::SES_COMMON) {
            open = false;
            i++, j++;
            continue;
        }
        if (!open)
            runs.push_back({i, i, j, j});
        open = true;
        if (step.second.type == dtl::SES_DELETE)
            runs.back().a1 = ++i;
        else
            runs.back().b1 = ++j;
    }
    return true;
}

// Lines with their line breaks: offsets of each line's start, and the text's end last.
std::vector<size_t> LineStarts(const std::string& s)
{
    std::vector<size_t> starts{0};
    for (size_t at = s.find('\n'); at != std::string::npos; at = s.find('\n', at + 1))
        starts.push_back(at + 1);
    if (starts.back() != s.size())
        starts.push_back(s.size());
    return starts;
}

// Both texts' lines as numbers, equal numbers for equal lines.
struct Lines {
    std::vector<size_t> baseStarts, textStarts;
    std::vector<uint32_t> base, text;
};

Lines LinesOf(const std::string& base, const std::string& text)
{
    Lines lines{LineStarts(base), LineStarts(text), {}, {}};
    std::unordered_map<std::string_view, uint32_t> ids;
    ids.reserve(lines.baseStarts.size() + lines.textStarts.size());
    auto number = [&](const std::string& s, const std::vector<size_t>& starts, std::vector<uint32_t>& out) {
        out.reserve(starts.size());
        for (size_t i = 0; i + 1 < starts.size(); i++) {
            std::string_view line(s.data() + starts[i], starts[i + 1] - starts[i]);
            out.push_back(ids.emplace(line, uint32_t(ids.size())).first->second);
        }
    };
    number(base, lines.baseStarts, lines.base);
    number(text, lines.textStarts, lines.text);
    return lines;
}

// The characters of s[begin, end) as numbers: a caret stop's code point, or for a stop of several code points, a
// byte that is not UTF-8 or a code point written in too many bytes, a number of its own for its exact bytes.
struct Units {
    std::vector<uint32_t> keys;
    std::vector<size_t> at; // byte offset of each unit, and `end` last
};

void UnitsOf(const std::string& s, size_t begin, size_t end, std::unordered_map<std::string, uint32_t>& others,
             Units& out)
{
    out.keys.clear();
    out.at.clear();
    size_t lineEnd = begin; // a line break ends what it joins
    for (size_t p = begin; p < end;) {
        if (p >= lineEnd) {
            lineEnd = s.find('\n', p);
            lineEnd = lineEnd < end ? lineEnd + 1 : end;
        }
        char32_t c;
        size_t q = p + size_t(DecodeUtf8(s.data(), end, p, &c));
        bool plain = q - p > 1 || static_cast<unsigned char>(s[p]) < 0x80;
        if (q - p > 1) { // the shortest form only: C0 80 is not "\0"
            std::string shortest;
            AppendUtf8(shortest, c);
            plain = shortest.compare(0, std::string::npos, s, p, q - p) == 0;
        }
        size_t stop = std::min(NextCaretStop(s, p), lineEnd);
        out.at.push_back(p);
        if (plain && stop == q)
            out.keys.push_back(uint32_t(c));
        else
            out.keys.push_back(others.emplace(s.substr(p, stop - p), uint32_t(0x200000 + others.size())).first->second);
        p = stop;
    }
    out.at.push_back(end);
}

struct Differ {
    const std::string& base;
    const std::string& text;
    std::vector<DiffChange> changes; // lines filled in at the end
    std::unordered_map<std::string, uint32_t> others;
    Units a, b;
    size_t spent = 0; // comparing characters, so far

    void Add(size_t baseBegin, size_t baseEnd, size_t textBegin, size_t textEnd)
    {
        changes.push_back({baseBegin, baseEnd, textBegin, textEnd, 0, 0});
    }

    // base[baseBegin, baseEnd) against text[textBegin, textEnd), character by character; false when too long.
    bool Characters(size_t baseBegin, size_t baseEnd, size_t textBegin, size_t textEnd)
    {
        UnitsOf(base, baseBegin, baseEnd, others, a);
        UnitsOf(text, textBegin, textEnd, others, b);
        std::vector<Run> runs;
        if (spent >= kMaxCharacterWork || !DiffSequences(a.keys, b.keys, kMaxCharacterWork - spent, runs, &spent))
            return false;
        // A character or two both keep between two changes, fewer than either change has, is read as part of one
        // change ("AXB" for "CXD"), unless it holds a line break.
        std::vector<Run> merged;
        for (const Run& run : runs) {
            if (!merged.empty()) {
                Run& last = merged.back();
                size_t kept = run.a0 - last.a1;
                if (kept <= std::max(last.a1 - last.a0, last.b1 - last.b0) &&
                    kept <= std::max(run.a1 - run.a0, run.b1 - run.b0) && base.find('\n', a.at[last.a1]) >= a.at[run.a0]) {
                    last.a1 = run.a1;
                    last.b1 = run.b1;
                    continue;
                }
            }
            merged.push_back(run);
        }
        for (const Run& run : merged)
            Add(a.at[run.a0], a.at[run.a1], b.at[run.b0], b.at[run.b1]);
        return true;
    }

    // Lines base[baseLines) replaced by text[textLines).
    void LineRun(const Lines& lines, const Run& run)
    {
        size_t baseBegin = lines.baseStarts[run.a0], baseEnd = lines.baseStarts[run.a1];
        size_t textBegin = lines.textStarts[run.b0], textEnd = lines.textStarts[run.b1];
        if (Characters(baseBegin, baseEnd, textBegin, textEnd))
            return;
        // Too long as a whole: as many lines on both sides are most often the same lines, each edited.
        if (run.a1 - run.a0 == run.b1 - run.b0 && run.a1 - run.a0 > 1) {
            for (size_t i = 0; i < run.a1 - run.a0; i++) {
                Run pair{run.a0 + i, run.a0 + i + 1, run.b0 + i, run.b0 + i + 1};
                if (lines.base[pair.a0] != lines.text[pair.b0])
                    LineRun(lines, pair);
            }
            return;
        }
        Add(baseBegin, baseEnd, textBegin, textEnd);
    }
};

// The runs of lines that differ. A line only one text has can match nothing, so it is left out of the comparison
// (as GNU diff does): a manuscript's edited lines are such lines, and what is left to compare is mostly equal.
// Texts that share few lines but in another order would still take seconds a MiB: past `kMaxLineWork` at the
// least, all that lies between the common ends is one run.
const size_t kMaxLineWork = size_t(1) << 28;

std::vector<Run> LineRuns(const Lines& lines)
{
    const std::vector<uint32_t>& a = lines.base;
    const std::vector<uint32_t>& b = lines.text;
    std::vector<uint32_t> inA(lines.baseStarts.size() + lines.textStarts.size(), 0), inB(inA.size(), 0);
    for (uint32_t id : a)
        inA[id]++;
    for (uint32_t id : b)
        inB[id]++;
    std::vector<size_t> keptA, keptB; // indices of the lines both texts have
    std::vector<uint32_t> sharedA, sharedB;
    for (size_t i = 0; i < a.size(); i++)
        if (inB[a[i]])
            keptA.push_back(i), sharedA.push_back(a[i]);
    for (size_t j = 0; j < b.size(); j++)
        if (inA[b[j]])
            keptB.push_back(j), sharedB.push_back(b[j]);
    size_t common = 0;
    for (uint32_t id : sharedB)
        if (inA[id] > 0)
            inA[id]--, common++;
    std::vector<Run> runs;
    size_t n = sharedA.size(), m = sharedB.size();
    if ((n + m) * (std::min(n, m) - std::min(common, std::min(n, m))) > kMaxLineWork) {
        size_t head = 0, tail = 0;
        while (head < a.size() && head < b.size() && a[head] == b[head])
            head++;
        while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
            tail++;
        runs.push_back({head, a.size() - tail, head, b.size() - tail});
        return runs;
    }
    std::vector<Run> shared;
    DiffSequences(sharedA, sharedB, SIZE_MAX, shared);
    // The shared lines outside those runs match one for one; every other line lies in a run between two matches.
    size_t i = 0, j = 0, lastA = 0, lastB = 0; // i, j: in the shared lines; lastA, lastB: after the last match
    auto match = [&](size_t atA, size_t atB) {
        if (atA > lastA || atB > lastB)
            runs.push_back({lastA, atA, lastB, atB});
        lastA = atA + 1;
        lastB = atB + 1;
    };
    for (const Run& run : shared) {
        for (; i < run.a0; i++, j++)
            match(keptA[i], keptB[j]);
        i = run.a1;
        j = run.b1;
    }
    for (; i < n; i++, j++)
        match(keptA[i], keptB[j]);
    if (a.size() > lastA || b.size() > lastB)
        runs.push_back({lastA, a.size(), lastB, b.size()});
    return runs;
}

// Line numbers of the changes' starts, walking both texts once.
void NumberLines(const std::string& base, const std::string& text, std::vector<DiffChange>& changes)
{
    size_t baseAt = 0, textAt = 0, baseLine = 1, textLine = 1;
    for (DiffChange& c : changes) {
        baseLine += size_t(std::count(base.begin() + long(baseAt), base.begin() + long(c.baseBegin), '\n'));
        textLine += size_t(std::count(text.begin() + long(textAt), text.begin() + long(c.textBegin), '\n'));
        baseAt = c.baseBegin;
        textAt = c.textBegin;
        c.baseLine = baseLine;
        c.textLine = textLine;
    }
}

} // namespace

std::vector<DiffChange> DiffTexts(const std::string& base, const std::string& text)
{
    Differ differ{base, text, {}, {}, {}, {}, 0};
    if (base == text)
        return {};
    Lines lines = LinesOf(base, text);
    std::vector<Run> runs = LineRuns(lines);
    for (const Run& run : runs) {
        if (run.a0 == run.a1 || run.b0 == run.b1) // whole lines added or taken away
            differ.Add(lines.baseStarts[run.a0], lines.baseStarts[run.a1], lines.textStarts[run.b0],
                       lines.textStarts[run.b1]);
        else
            differ.LineRun(lines, run);
    }
    NumberLines(base, text, differ.changes);
    return std::move(differ.changes);
}

TextEdit RevertEdit(const DiffChange& change, const std::string& base)
{
    return {change.textBegin, change.textEnd, base.substr(change.baseBegin, change.baseEnd - change.baseBegin)};
}

std::vector<TextEdit> RevertAllEdits(const std::vector<DiffChange>& changes, const std::string& base)
{
    std::vector<TextEdit> edits;
    edits.reserve(changes.size());
    for (const DiffChange& c : changes)
        edits.push_back(RevertEdit(c, base));
    return edits;
}

std::string UnifiedDiff(const std::string& base, const std::string& text, const std::string& baseName,
                        const std::string& textName, int context)
{
    if (base == text)
        return {};
    Lines lines = LinesOf(base, text);
    std::vector<Run> runs = LineRuns(lines);
    size_t around = size_t(std::max(context, 0));
    std::string out = "--- " + baseName + "\n+++ " + textName + "\n";
    auto line = [&out](const std::string& s, const std::vector<size_t>& starts, size_t i, char mark) {
        out += mark;
        out.append(s, starts[i], starts[i + 1] - starts[i]);
        if (out.back() != '\n')
            out += "\n\\ No newline at end of file\n";
    };
    size_t baseLines = lines.base.size(), textLines = lines.text.size();
    for (size_t first = 0; first < runs.size();) {
        // A hunk: the runs whose context lines meet, with `around` lines before the first and after the last.
        size_t last = first;
        while (last + 1 < runs.size() && runs[last + 1].a0 - runs[last].a1 <= 2 * around)
            last++;
        size_t a0 = runs[first].a0 - std::min(around, runs[first].a0);
        size_t b0 = runs[first].b0 - (runs[first].a0 - a0);
        size_t a1 = std::min(baseLines, runs[last].a1 + around);
        size_t b1 = runs[last].b1 + (a1 - runs[last].a1);
        b1 = std::min(b1, textLines);
        auto range = [](size_t begin, size_t end) {
            return std::to_string(end == begin ? begin : begin + 1) + "," + std::to_string(end - begin);
        };
        out += "@@ -" + range(a0, a1) + " +" + range(b0, b1) + " @@\n";
        size_t i = a0;
        for (size_t r = first; r <= last; r++) {
            for (; i < runs[r].a0; i++)
                line(base, lines.baseStarts, i, ' ');
            for (; i < runs[r].a1; i++)
                line(base, lines.baseStarts, i, '-');
            for (size_t j = runs[r].b0; j < runs[r].b1; j++)
                line(text, lines.textStarts, j, '+');
        }
        for (; i < a1; i++)
            line(base, lines.baseStarts, i, ' ');
        first = last + 1;
    }
    return out;
}
