// Locating 100 suggestions in a 1 MiB manuscript, as the screen does when the list changes, and again after a
// keystroke, as it does after every edit (looking again only around it). Prints table rows.
#include "text/locate.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

static void AppendUtf8(std::string& text, unsigned c)
{
    text += static_cast<char>(0xE0 | c >> 12);
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
}

// Text with about the variety of real prose: words of hiragana and kanji drawn from a vocabulary where a few words
// are common and most are rare, sentences of a few words, a line break every few sentences.
static std::string Manuscript(size_t size)
{
    unsigned seed = 12345;
    auto next = [&](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    std::vector<std::string> words(2000);
    for (std::string& word : words)
        for (unsigned n = 1 + next(3), k = 0; k < n; ++k)
            AppendUtf8(word, next(2) ? 0x3042 + next(80) : 0x4E00 + next(3000));
    std::string text;
    for (int n = 1; text.size() < size; ++n) {
        for (unsigned k = 0, count = 4 + next(8); k < count; ++k)
            text += words[next(1 + next(words.size()))]; // small indices far more often
        text += n % 3 ? "、" : "。";
        if (n % 12 == 0)
            text += "\n";
    }
    return text;
}

// The whole character at or before `at`.
static size_t CharStart(const std::string& text, size_t at)
{
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

int main()
{
    std::string manuscript = Manuscript(1 << 20);
    // 100 spans in manuscript order: most as they stand, every tenth with white space the model put in (found by the
    // loose search, which stays inside one line: a span across a line break is never found), and every tenth not in
    // the text at all (the slowest case: both searches run over the whole text).
    std::vector<Suggestion> suggestions;
    for (int i = 0; i < 100; ++i) {
        size_t at = CharStart(manuscript, manuscript.size() / 100 * i + 1000);
        Suggestion s = {"表現", "", "", "", true};
        if (i % 10 == 3) {
            size_t lineEnd = manuscript.find('\n', at);
            size_t begin = CharStart(manuscript, lineEnd - 27), middle = CharStart(manuscript, lineEnd - 12);
            s.original = manuscript.substr(begin, middle - begin) + " " + manuscript.substr(middle, lineEnd - middle);
        } else if (i % 10 == 7) {
            s.original = "存在しない文言その" + std::to_string(i);
        } else {
            s.original = manuscript.substr(at, CharStart(manuscript, at + 36) - at);
        }
        suggestions.push_back(s);
    }

    std::vector<double> times, cpuTimes;
    size_t found = 0;
    for (int run = 0; run < 21; ++run) {
        auto start = std::chrono::steady_clock::now();
        std::clock_t cpuStart = std::clock();
        std::vector<Located> located = LocateSuggestions(manuscript, suggestions);
        cpuTimes.push_back(1000.0 * (std::clock() - cpuStart) / CLOCKS_PER_SEC);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        found = std::count_if(located.begin(), located.end(), [](const Located& l) { return l.found; });
    }
    std::sort(times.begin(), times.end());
    std::sort(cpuTimes.begin(), cpuTimes.end());
    double median = times[times.size() / 2];
    if (found != 90) {
        std::fprintf(stderr, "locate_bench: found %zu of 100, expected 90\n", found);
        return 1;
    }
    // The machine may be shared: the processor time shows how much of the wall time was spent waiting for it.
    std::printf("| locate 100 suggestions, 1 MiB | %.2f ms (median of 21; best %.2f ms, CPU %.2f ms) | ≤ 5 ms | %s |\n",
                median, times[0], cpuTimes[cpuTimes.size() / 2], median <= 5.0 ? "yes" : "no");

    // Keystrokes in the middle, each followed by finding them all again.
    SuggestionPlaces places = FindSuggestionPlaces(manuscript, suggestions);
    size_t caret = CharStart(manuscript, manuscript.size() / 2);
    times.clear();
    for (int key = 0; key < 101; ++key) {
        manuscript.insert(caret, "あ");
        auto start = std::chrono::steady_clock::now();
        FollowSuggestionPlaces(places, manuscript, caret, caret, caret + 3);
        std::vector<Located> located = LocateFoundSuggestions(manuscript, suggestions, places);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        found = std::count_if(located.begin(), located.end(), [](const Located& l) { return l.found; });
        caret += 3;
    }
    std::sort(times.begin(), times.end());
    if (found != 90) {
        std::fprintf(stderr, "locate_bench: after typing, found %zu of 100, expected 90\n", found);
        return 1;
    }
    std::printf("| locate 100 suggestions again after a keystroke, 1 MiB | %.3f ms (median of 101; slowest %.3f ms) "
                "| ≤ 0.5 ms | %s |\n",
                times[times.size() / 2], times.back(), times.back() <= 0.5 ? "yes" : "no");
    return 0;
}
