// Time of the local checks on a 1 MiB manuscript: the whole check (the worker's share) and the re-check of one
// paragraph after an edit (the UI thread's share). CPU milliseconds of the one thread that checks (the machine's other
// load left out, as with the frame benchmark), median of several runs.
#include "text/lint.h"
#include "text/lint_words.h"

#include "cpu_time.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // The manuscript: the given files (natural paragraphs and planted faults) repeated up to 1 MiB.
    std::string sample = ReadSamples(argc, argv);
    if (sample.size() < 2) {
        std::fprintf(stderr, "usage: lint_speed SAMPLE.md...\n");
        return 2;
    }
    std::string text;
    while (text.size() + sample.size() <= (1u << 20))
        text += sample;

    std::string notice;
    bool words = OpenLintWords(LintDictionaryFolder(), &notice);
    LintSettings settings = DefaultLintSettings();
    LintTally tally;
    std::vector<double> whole;
    size_t findings = 0;
    for (int i = 0; i < 5; i++) {
        double start = CpuMilliseconds();
        findings = LintText(text, settings, &tally).size();
        whole.push_back(CpuMilliseconds() - start);
    }
    // The longest paragraph near the middle, as when the writer types in it.
    size_t at = text.size() / 2, best = at, bestLength = 0;
    for (size_t probe = at; probe < at + 8192 && probe < text.size(); probe += 64) {
        size_t b, e;
        LintParagraphRange(text, probe, &b, &e);
        if (e - b > bestLength)
            best = probe, bestLength = e - b;
    }
    std::vector<double> paragraph;
    for (int i = 0; i < 200; i++) {
        double start = CpuMilliseconds();
        LintParagraph(text, best, settings, tally);
        paragraph.push_back(CpuMilliseconds() - start);
    }
    std::printf("whole %.1f %zu %zu %s\n", Median(whole), text.size(), findings, words ? "words" : "no-words");
    std::printf("paragraph %.3f %zu\n", Median(paragraph), bestLength);
}
