// The change view's diff: a 1 MiB manuscript against its base with 1,000 changes spread through it (words added,
// characters replaced, characters taken away), as the view computes it on a worker. Prints table rows.
#include "cpu_time.h"
#include "text/diff.h"
#include "text/utf8.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

// Real prose (the tests' sample articles) repeated to `size`, each paragraph numbered so that no two lines are
// equal, as in a real manuscript.
static std::string Manuscript(const std::string& prose, size_t size)
{
    std::string text;
    for (int round = 1; text.size() < size; round++) {
        size_t at = 0;
        for (int paragraph = 1; at < prose.size(); paragraph++) {
            size_t end = prose.find('\n', at);
            end = end == std::string::npos ? prose.size() : end + 1;
            if (end - at > 1)
                text += "（" + std::to_string(round) + "の" + std::to_string(paragraph) + "）";
            text.append(prose, at, end - at);
            at = end;
        }
    }
    return text;
}

int main(int argc, char** argv)
{
    std::string prose = ReadSamples(argc, argv);
    if (prose.size() < 1000) {
        std::fprintf(stderr, "usage: diff_bench SAMPLE.md...  (real prose, a few KiB at least)\n");
        return 2;
    }
    const std::string base = Manuscript(prose, 1 << 20);
    std::string text = base;
    // From the end backwards, so the places still to edit keep their offsets.
    for (int k = 999; k >= 0; k--) {
        size_t at = ClampToCodePoint(text, base.size() / 1000 * size_t(k) + 500);
        while (text[at] == '\n' || text[at] == '\r' || NextCaretStop(text, at) >= text.size() ||
               text[NextCaretStop(text, at)] == '\n')
            at = NextCaretStop(text, at);
        size_t next = NextCaretStop(text, at);
        switch (k % 3) {
        case 0: text.insert(at, "とても"); break;
        case 1: text.replace(at, next - at, text.compare(at, next - at, "を") ? "を" : "が"); break;
        default: text.erase(at, next - at); break;
        }
    }

    std::vector<double> wall, cpu;
    size_t changes = 0;
    for (int run = 0; run < 11; run++) {
        auto start = std::chrono::steady_clock::now();
        double cpuStart = CpuMilliseconds();
        changes = DiffTexts(base, text).size();
        cpu.push_back(CpuMilliseconds() - cpuStart);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (changes != 1000) {
        std::fprintf(stderr, "diff_bench: %zu changes found, 1000 made\n", changes);
        return 1;
    }
    double median = Median(wall);
    std::printf("| change view's diff, 1 MiB with 1,000 changes (worker) | %.1f ms (median of 11; CPU %.1f ms) | "
                "≤ 100 ms | %s |\n",
                median, Median(cpu), median <= 100.0 ? "yes" : "no");

    // A text pasted over the whole manuscript: no line the same, though much alike.
    std::string other = Manuscript(prose, 1 << 20);
    for (size_t at = other.find("（"); at != std::string::npos; at = other.find("（", at + 1))
        other.replace(at, 3, "［");
    wall.clear();
    for (int run = 0; run < 5; run++) {
        auto start = std::chrono::steady_clock::now();
        DiffTexts(base, other);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("| change view's diff, 1 MiB pasted over 1 MiB (no line the same) | %.0f ms (median of 5) | ≤ 1 s | %s |\n",
                Median(wall), Median(wall) <= 1000.0 ? "yes" : "no");

    wall.clear();
    size_t bytes = 0;
    for (int run = 0; run < 11; run++) {
        auto start = std::chrono::steady_clock::now();
        bytes = UnifiedDiff(base, text, "a", "b").size();
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("| unified diff (--fix --diff), 1 MiB with 1,000 changes, %zu KiB | %.1f ms (median of 11) | | yes |\n",
                bytes / 1024, Median(wall));
    return 0;
}
