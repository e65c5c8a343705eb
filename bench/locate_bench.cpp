// Locating 100 suggestions in a 1 MiB manuscript, as the screen does after every edit. Prints one table row.
#include "text/locate.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

static std::string Manuscript(size_t size)
{
    const char* words[] = {"文章", "校正", "記事", "表現", "編集者", "原稿", "読者", "段落", "見出し", "結論"};
    const char* verbs[] = {"意外と簡単に書けます", "丁寧に見直しましょう", "短くまとめるのがよいでしょう",
                           "読み手の立場で考えます", "具体例を添えると伝わります"};
    std::string text;
    unsigned seed = 12345;
    for (int n = 1; text.size() < size; ++n) {
        seed = seed * 1103515245u + 12345u;
        text += "第" + std::to_string(n) + "文の" + words[(seed >> 8) % 10] + "は、" + words[(seed >> 12) % 10] +
                "と同じく" + verbs[(seed >> 16) % 5] + "。";
        if (n % 4 == 0)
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
    // 100 spans in manuscript order: most as they stand, every tenth across a line break the model left out, and
    // every tenth not in the text at all (the slowest case: both searches run over the whole text).
    std::vector<Suggestion> suggestions;
    for (int i = 0; i < 100; ++i) {
        size_t at = CharStart(manuscript, manuscript.size() / 100 * i + 1000);
        Suggestion s = {"表現", "", "", "", true};
        if (i % 10 == 3) {
            size_t lineEnd = manuscript.find('\n', at);
            size_t begin = CharStart(manuscript, lineEnd - 12);
            s.original = manuscript.substr(begin, lineEnd - begin) + manuscript.substr(lineEnd + 1, 15);
        } else if (i % 10 == 7) {
            s.original = "存在しない文言その" + std::to_string(i);
        } else {
            s.original = manuscript.substr(at, CharStart(manuscript, at + 36) - at);
        }
        suggestions.push_back(s);
    }

    std::vector<double> times;
    size_t found = 0;
    for (int run = 0; run < 21; ++run) {
        auto start = std::chrono::steady_clock::now();
        std::vector<Located> located = LocateSuggestions(manuscript, suggestions);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        found = std::count_if(located.begin(), located.end(), [](const Located& l) { return l.found; });
    }
    std::sort(times.begin(), times.end());
    double median = times[times.size() / 2];
    if (found != 90) {
        std::fprintf(stderr, "locate_bench: found %zu of 100, expected 90\n", found);
        return 1;
    }
    std::printf("| locate 100 suggestions, 1 MiB | %.2f ms (median of 21) | ≤ 5 ms | %s |\n", median,
                median <= 5.0 ? "yes" : "no");
    return 0;
}
