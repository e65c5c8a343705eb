#pragma once
#include <string>
#include <vector>

// Which of the system's Japanese families the interface draws in: the sans (gothic) faces made for screens, never a
// serif (Mincho) face while a sans one is there. Shared by the platforms' font files; no platform headers.

enum class FontStyleGuess { Sans, Serif, Unknown };

// From the family's names (any of them, English or Japanese) and, where they say nothing, its PANOSE numbers
// (family kind and serif style; 0 where the font gives none).
FontStyleGuess GuessFontStyle(const std::string& names, int panoseFamilyKind, int panoseSerifStyle);

// The families looked for first, in this order (all sans).
extern const char* const kPreferredJapaneseFamilies[];
extern const int kPreferredJapaneseFamilyCount;

struct FontCandidate {
    std::string names;   // as GuessFontStyle takes them
    FontStyleGuess style;
    int preferred = -1;  // its place in kPreferredJapaneseFamilies, -1 for none
};

// The candidate to use, or -1 for none: the first preferred family that is not serif, then the first sans family,
// then the first not known to be serif, and a serif family only when there is nothing else.
int PickJapaneseFont(const std::vector<FontCandidate>& candidates);
