/*
 * Keeps the registry of set-aside findings and the lists of open ones in step with edits. Registry
 * entries are whole findings matched by SameFinding, so they and the findings asked about must
 * have followed the same edits for their offsets to meet. Functions that alter the entries raise
 * the generation with them. The rest groups findings into items, where open[i] leads an item and
 * also[i] holds the others at its span, so both must keep the same length.
 */
#include "finding_list.h"

#include <algorithm>

bool SameFinding(const Finding& a, const Finding& b)
{
    return a.source == b.source && a.begin == b.begin && a.end == b.end && a.rule == b.rule;
}

bool IsIgnored(const IgnoreRegistry& registry, const Finding& f)
{
    return f.placed && std::any_of(registry.ignored.begin(), registry.ignored.end(),
                                   [&](const Finding& i) { return SameFinding(i, f); });
}

void Ignore(IgnoreRegistry& registry, const Finding& f)
{
    if (!f.placed || IsIgnored(registry, f))
        return;
    registry.ignored.push_back(f);
    ++registry.generation;
}

void Unignore(IgnoreRegistry& registry, const Finding& f)
{
    auto& list = registry.ignored;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Finding& i) { return SameFinding(i, f); }),
               list.end());
    ++registry.generation;
}

void ClearIgnored(IgnoreRegistry& registry)
{
    // Adds 1 only when there is something to clear, so it has to come before the clear.
    registry.generation += !registry.ignored.empty();
    registry.ignored.clear();
}

void FollowIgnored(IgnoreRegistry& registry, const TextChange& change)
{
    if (registry.ignored.empty())
        return;
    auto& list = registry.ignored;
    // Tested in old offsets, so this comes before FollowChange moves the rest. For an entry at [5,
    // 8), an insertion at 6 removes it, while one at 5 or an edit from 8 on leaves it.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Finding& f) { return f.end > change.begin && f.begin < change.oldEnd; }),
               list.end());
    for (Finding& f : list)
        FollowChange(f, change);
    ++registry.generation; // their places moved, or some went
}

bool RestoreIgnored(IgnoreRegistry& registry, const std::string& text, FindingSource source, const std::string& rule,
                    size_t begin, size_t end, const std::string& expected)
{
    // The bounds come first: with begin past end the subtraction would wrap, and compare throws
    // when begin lies past the text.
    if (begin > end || end > text.size() || text.compare(begin, end - begin, expected) != 0)
        return false;
    Finding f;
    f.source = source;
    f.rule = rule;
    PlaceFinding(f, text, begin, end);
    Ignore(registry, f);
    return true;
}

FindingState StateIn(const Finding& f, const std::string& text, const IgnoreRegistry& registry)
{
    FindingState state = StateOf(f, text);
    return state == FindingState::Open && IsIgnored(registry, f) ? FindingState::Ignored : state;
}

bool IsListed(const Finding& f, const std::string& text, const IgnoreRegistry& registry, bool ruleOn)
{
    return ruleOn && !IsIgnored(registry, f) && StateOf(f, text) == FindingState::Open;
}

void FollowFindingList(std::vector<Finding>& list, const TextChange& change, size_t keepFrom)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Finding& f) {
                                  // f.begin is still the offset before the change here, so
                                  // keepFrom is measured in the old text.
                                  return f.end > change.begin && f.begin < change.oldEnd && f.begin < keepFrom;
                              }),
               list.end());
    for (Finding& f : list)
        FollowChange(f, change);
}

void AddFindingItem(const Finding& f, const std::vector<std::pair<size_t, size_t>>& sharedSpans,
                    std::vector<Finding>& open, std::vector<std::vector<Finding>>& also, std::vector<Finding>& shared)
{
    if (std::binary_search(sharedSpans.begin(), sharedSpans.end(), std::make_pair(f.begin, f.end))) {
        shared.push_back(f);
        return;
    }
    // Items with the same begin can have different ends, so look back through them: with [3, 5)
    // and [3, 8) open, another [3, 5) joins the first.
    size_t same = open.size();
    while (same > 0 && open[same - 1].begin == f.begin && open[same - 1].end != f.end)
        --same;
    if (same > 0 && open[same - 1].begin == f.begin && open[same - 1].end == f.end) {
        also[same - 1].push_back(f);
        if (f.hasFix && !open[same - 1].hasFix)
            std::swap(open[same - 1], also[same - 1].back());
        return;
    }
    open.push_back(f);
    also.emplace_back();
}

void CountItemRules(std::vector<int>& counts, const std::vector<Finding>& open,
                    const std::vector<std::vector<Finding>>& also, size_t from, size_t to, int step,
                    int (*ruleOf)(const std::string& rule))
{
    auto count = [&](const Finding& f) {
        int rule = ruleOf(f.rule);
        // With four counts, rules 0 to 2 have their own; 3 and up share the last with -1.
        counts[rule >= 0 && static_cast<size_t>(rule) + 1 < counts.size() ? rule : counts.size() - 1] += step;
    };
    for (size_t i = from; i < to; ++i) {
        count(open[i]);
        for (const Finding& f : also[i])
            count(f);
    }
}

size_t NextFindingTarget(const std::vector<size_t>& begins, size_t from, bool selected, bool backwards)
{
    if (backwards) {
        auto before = std::lower_bound(begins.begin(), begins.end(), from); // the first at or after `from`
        return before == begins.begin() ? begins.size() - 1 : static_cast<size_t>(before - begins.begin()) - 1;
    }
    // With begins 10, 20, 30 and from 20, the target is 30 when selected, else 20. upper_bound
    // passes over every finding that begins at from, not just one.
    auto after = selected ? std::upper_bound(begins.begin(), begins.end(), from)
                          : std::lower_bound(begins.begin(), begins.end(), from);
    return after == begins.end() ? 0 : static_cast<size_t>(after - begins.begin());
}
