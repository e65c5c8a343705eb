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
    registry.generation += !registry.ignored.empty();
    registry.ignored.clear();
}

void FollowIgnored(IgnoreRegistry& registry, const TextChange& change)
{
    if (registry.ignored.empty())
        return;
    auto& list = registry.ignored;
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
