// What a diff must keep, checked by the diff's tests and its fuzz target: its changes rebuild the text from the
// base, undone all at once they give the base back, and none splits a character.
#pragma once
#include "text/diff.h"
#include "text/document.h"
#include "text/utf8.h"

#include <algorithm>
#include <string>
#include <vector>

// Empty when `changes` hold what they must; else what is wrong.
inline std::string CheckDiff(const std::string& base, const std::string& text, const std::vector<DiffChange>& changes)
{
    // Where a change may begin or end: between the caret stops of a line (a line break ends what it joins).
    auto stops = [](const std::string& s) {
        std::vector<bool> at(s.size() + 1, false);
        for (size_t line = 0; line < s.size();) {
            size_t end = s.find('\n', line);
            end = end == std::string::npos ? s.size() : end + 1;
            for (size_t p = line; p < end; p = std::min(NextCaretStop(s, p), end))
                at[p] = true;
            line = end;
        }
        at[s.size()] = true;
        return at;
    };
    std::vector<bool> stopsA = stops(base), stopsB = stops(text);
    std::string rebuilt;
    size_t at = 0, textAt = 0;
    for (const DiffChange& c : changes) {
        if (c.baseBegin < at || c.baseEnd < c.baseBegin || c.baseEnd > base.size() || c.textBegin < textAt ||
            c.textEnd < c.textBegin || c.textEnd > text.size())
            return "ranges out of order or out of the texts";
        if (!changes.empty() && &c != &changes.front() && (c.baseBegin == at || c.textBegin == textAt))
            return "two changes with nothing kept between them";
        if (c.baseBegin == c.baseEnd && c.textBegin == c.textEnd)
            return "an empty change";
        if (c.textBegin - textAt != c.baseBegin - at || text.compare(textAt, c.textBegin - textAt, base, at,
                                                                      c.baseBegin - at) != 0)
            return "the text between changes is not the base's";
        if (!stopsA[c.baseBegin] || !stopsA[c.baseEnd] || !stopsB[c.textBegin] || !stopsB[c.textEnd])
            return "a change splits a character";
        rebuilt.append(base, at, c.baseBegin - at);
        rebuilt.append(text, c.textBegin, c.textEnd - c.textBegin);
        at = c.baseEnd;
        textAt = c.textEnd;
    }
    rebuilt.append(base, at, std::string::npos);
    if (rebuilt != text)
        return "the changes applied to the base do not give the text";

    // Undone in the editing model, as one step; it refuses ends inside a byte sequence (text that is not UTF-8).
    std::vector<TextEdit> edits = RevertAllEdits(changes, base);
    bool onCodePoints = true;
    for (const TextEdit& e : edits)
        onCodePoints = onCodePoints && ClampToCodePoint(text, e.begin) == e.begin &&
                       ClampToCodePoint(text, e.end) == e.end;
    std::string undone = text;
    for (size_t i = edits.size(); i-- > 0;)
        undone.replace(edits[i].begin, edits[i].end - edits[i].begin, edits[i].replacement);
    Document doc;
    ResetDocument(doc, text);
    if (onCodePoints && (!ReplaceRanges(doc, edits) || doc.text != base))
        return "undoing every change in the editing model does not give the base";
    if (undone != base)
        return "undoing every change does not give the base";
    return "";
}
