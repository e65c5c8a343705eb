/*
 * Sorts font families into sans, serif or unknown and picks the one to draw Japanese in. The style
 * guessed from names and PANOSE numbers goes into each candidate, and the pick ranks candidates by
 * it and by their place in the preferred table. Nothing is kept between calls.
 */
#include "font_choice.h"

const char* const kPreferredJapaneseFamilies[] = {"Meiryo",       "Yu Gothic UI", "Yu Gothic",   "BIZ UDPGothic",
                                                  "BIZ UDGothic", "MS UI Gothic", "MS Gothic",   "Noto Sans JP",
                                                  "Noto Sans CJK JP"};
const int kPreferredJapaneseFamilyCount = int(sizeof kPreferredJapaneseFamilies / sizeof *kPreferredJapaneseFamilies);

// Changes ASCII letters only, so the UTF-8 bytes of Japanese names pass through and still match.
static std::string Lower(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

FontStyleGuess GuessFontStyle(const std::string& names, int panoseFamilyKind, int panoseSerifStyle)
{
    // Sans first: "Sans Serif" is a sans.
    std::string lower = Lower(names);
    for (const char* word : {"sans", "gothic", "ゴシック", "meiryo", "メイリオ", "heiti", "dotum", "gulim"})
        if (lower.find(word) != std::string::npos)
            return FontStyleGuess::Sans;
    for (const char* word : {"serif", "mincho", "明朝", "ming", "song", "batang", "gungsuh"})
        if (lower.find(word) != std::string::npos)
            return FontStyleGuess::Serif;
    // Reached only when no name matched: kind 2 with serif style 11 gives Sans, 0 stays Unknown.
    if (panoseFamilyKind == 2) { // Latin text: 2-10 are serifs, 11-15 sans of one kind or another
        if (panoseSerifStyle >= 2 && panoseSerifStyle <= 10)
            return FontStyleGuess::Serif;
        if (panoseSerifStyle >= 11 && panoseSerifStyle <= 15)
            return FontStyleGuess::Sans;
    }
    return FontStyleGuess::Unknown;
}

int PickJapaneseFont(const std::vector<FontCandidate>& candidates)
{
    int best = -1, bestRank = 0;
    for (int i = 0; i < int(candidates.size()); i++) {
        const FontCandidate& c = candidates[size_t(i)];
        // The lowest rank wins. Serif is tested first, so a preferred family that proves serif
        // still gets 4.
        int rank = c.style == FontStyleGuess::Serif ? 4 : c.preferred >= 0 ? 1 : c.style == FontStyleGuess::Sans ? 2 : 3;
        // Ties outside rank 1 keep the earlier candidate. Ranks 2, 1 (preferred 4), 1 (preferred
        // 0) pick index 2.
        if (best < 0 || rank < bestRank ||
            (rank == bestRank && rank == 1 && c.preferred < candidates[size_t(best)].preferred)) {
            best = i;
            bestRank = rank;
        }
    }
    return best;
}
