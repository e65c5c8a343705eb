/*
 * Cuts UTF-8 text into consecutive byte ranges whose size is counted in code points.
 * SplitManuscript first lists the lines, then works from the front: each round sets a window of
 * permitted positions, takes the best-ranked line start in it and, when there is none, scans the
 * characters themselves. Byte offsets and code point counts are carried in pairs and must move
 * together.
 */
#include "manuscript_parts.h"

#include <algorithm>
#include <cstdlib>

namespace {

// UTF-8 bytes of the form 10xxxxxx. Counting the others counts code points: 第 is E7 AC AC, and
// only E7 counts.
bool Continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

struct Line {
    size_t begin;  // byte offset
    size_t chars;  // code points before it in the whole text
    bool blank;    // holds white space only
    bool heading;
};

bool BlankLine(const std::string& text, size_t begin, size_t end)
{
    for (size_t i = begin; i < end; ++i)
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text.compare(i, 3, "\xE3\x80\x80") != 0)
            return false;
        else if (text[i] == '\xE3')
            i += 2; // U+3000
    return true;
}

// Where a cut lands: the better the place, the higher the rank.
enum Rank { Inside = 0, Sentence = 1, LineBreak = 2, Paragraph = 3, Heading = 4 };

} // namespace

// `begin` may equal text.size() but not exceed it, or compare() below throws.
bool IsHeadingLine(const std::string& text, size_t begin)
{
    size_t end = text.find('\n', begin);
    if (end == std::string::npos)
        end = text.size();
    if (begin < end && text[begin] == '#') {
        // A line of marks alone reaches `end` and counts; "#tag" and seven marks do not.
        size_t marks = std::min(text.find_first_not_of('#', begin), end);
        return marks - begin <= 6 && (marks == end || text[marks] == ' ' || text[marks] == '\t');
    }
    // 「第三章　旅立ち」「第2節」: a short line that begins 第 and names a chapter, section or part.
    if (text.compare(begin, 3, "第") != 0 || end - begin > 90)
        return false;
    // Lines reaching this are at most 90 bytes, 30 characters of three bytes. A hit in a later
    // line, or npos, is not below `end`.
    for (const char* unit : {"章", "節", "部", "話", "回"})
        if (text.find(unit, begin) < end)
            return true;
    return false;
}

std::vector<TextPart> SplitManuscript(const std::string& text, size_t maxChars)
{
    std::vector<Line> lines;
    size_t chars = 0;
    for (size_t begin = 0; begin < text.size();) {
        size_t end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back({begin, chars, BlankLine(text, begin, end), IsHeadingLine(text, begin)});
        for (size_t i = begin; i < end; ++i)
            chars += !Continuation(static_cast<unsigned char>(text[i]));
        begin = end;
    }
    size_t total = chars;
    std::vector<TextPart> parts;
    // Empty text also returns here, as one empty part.
    if (maxChars == 0 || total <= maxChars) {
        parts.push_back({0, text.size()});
        return parts;
    }
    size_t begin = 0, beginChars = 0, line = 0;
    while (beginChars < total && total - beginChars > maxChars) {
        size_t left = total - beginChars;
        // Rounded up, and worked out anew each round so that an uneven cut is spread over the
        // rest. With 2500 left and a limit of 1000, count is 3, the ideal size 833 and the window
        // 500 to 1000.
        size_t count = (left + maxChars - 1) / maxChars;
        size_t ideal = beginChars + left / count;
        // The minimum of 1 matters for a limit of 1: the part's own start would otherwise qualify,
        // and the loop would not advance.
        size_t low = beginChars + std::max<size_t>(1, maxChars / 2), high = beginChars + maxChars;
        // The best line start within [low, high], nearest the ideal size.
        size_t best = 0, bestChars = 0;
        int bestRank = -1;
        // `low` rises with every part, so lines passed here are never needed again.
        while (line < lines.size() && lines[line].chars < low)
            ++line;
        for (size_t k = line; k < lines.size() && lines[k].chars <= high; ++k) {
            if (lines[k].blank)
                continue; // blank lines stay with the paragraph before them
            int rank = lines[k].heading ? Heading : (k > 0 && lines[k - 1].blank) ? Paragraph : LineBreak;
            size_t distance = lines[k].chars > ideal ? lines[k].chars - ideal : ideal - lines[k].chars;
            size_t bestDistance = bestChars > ideal ? bestChars - ideal : ideal - bestChars;
            // Rank outweighs distance: a heading at 510 beats a plain line break at 833. On a tie
            // the earlier line stays.
            if (rank > bestRank || (rank == bestRank && distance < bestDistance)) {
                best = lines[k].begin;
                bestChars = lines[k].chars;
                bestRank = rank;
            }
        }
        if (bestRank < 0) {
            // One long line: after the sentence end nearest the ideal, else at the high mark itself.
            size_t at = begin, atChars = beginChars, high_byte = text.size();
            size_t sentence = 0, sentenceChars = 0;
            for (; at < text.size() && atChars < high; ++at) {
                if (Continuation(static_cast<unsigned char>(text[at])))
                    continue;
                // `at` is a character's first byte here, so the cut falls right after the mark;
                // begin + 3 keeps that mark inside this part.
                if (atChars >= low && at >= begin + 3 &&
                    (text.compare(at - 3, 3, "。") == 0 || text.compare(at - 3, 3, "！") == 0 ||
                     text.compare(at - 3, 3, "？") == 0) &&
                    (sentence == 0 || (atChars <= ideal ? ideal - atChars : atChars - ideal) <
                                          (sentenceChars <= ideal ? ideal - sentenceChars : sentenceChars - ideal))) {
                    sentence = at;
                    sentenceChars = atChars;
                }
                ++atChars;
            }
            // The scan stops one byte past the last character's first byte; step over the rest of
            // that character.
            while (at < text.size() && Continuation(static_cast<unsigned char>(text[at])))
                ++at;
            high_byte = at;
            if (sentence != 0) {
                best = sentence;
                bestChars = sentenceChars;
            } else {
                best = high_byte;
                bestChars = atChars;
                if (best < text.size() && text[best - 1] == '\r' && text[best] == '\n') {
                    if (best - 1 > begin) // never between CR and LF: before them, or (a part of one CR) after
                        --best, --bestChars;
                    else
                        ++best, ++bestChars;
                }
            }
        }
        parts.push_back({begin, best});
        begin = best;
        beginChars = bestChars;
    }
    // Nothing may be left: "\r\n" with a limit of 1 is taken whole by the loop.
    if (begin < text.size())
        parts.push_back({begin, text.size()});
    return parts;
}
